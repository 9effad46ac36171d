// Stitching and HDR jobs over image files written by OpenCV and over copies of open images:
// the results are checked against the photo they were cut from, the places the pieces were
// cut at, and the exposures' own content.
#include "multiimage/fusion/FileFusionJobs.h"

#include "EdfTestSupport.h"
#include "image/PackedDib.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        path = fs::temp_directory_path() /
               ("fusion_jobs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::u16string write(const std::string& name, const cv::Mat& image) const
    {
        const fs::path file = path / name;
        EXPECT_TRUE(cv::imwrite(file.string(), image));
        return file.u16string();
    }
};

// The result block as a top-down BGR matrix.
cv::Mat MatOf(const PackedDib* dib)
{
    const int w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(h - 1 - y), DibStoredRow(dib, y), size_t(w) * 3);
    return out;
}

double Ncc(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat ga, gb, r;
    cv::cvtColor(a, ga, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b, gb, cv::COLOR_BGR2GRAY);
    cv::resize(ga, ga, gb.size(), 0, 0, cv::INTER_AREA);
    cv::matchTemplate(ga, gb, r, cv::TM_CCOEFF_NORMED);
    return r.at<float>(0, 0);
}

// A grey block (grey-palette 8-bit) or a colour block holding a top-down matrix.
PackedDibPtr BlockOf(const cv::Mat& m)
{
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, m.channels() == 1 ? 8 : 24);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(DibStoredRow(dib.get(), m.rows - 1 - y), m.ptr(y), m.cols * m.elemSize());
    return dib;
}

// The rows of an 8-bit block as a top-down matrix.
cv::Mat GreyOf(const PackedDib* dib)
{
    const int w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    cv::Mat out(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(h - 1 - y), DibStoredRow(dib, y), size_t(w));
    return out;
}

// Where a piece lies in a picture (the best normalised match of its inner part).
cv::Point PlaceOf(const cv::Mat& piece, const cv::Mat& picture)
{
    const cv::Rect inner(20, 20, piece.cols - 40, piece.rows - 40);
    cv::Mat r;
    cv::matchTemplate(picture, piece(inner), r, cv::TM_CCOEFF_NORMED);
    cv::Point best;
    cv::minMaxLoc(r, nullptr, nullptr, nullptr, &best);
    return best - inner.tl();
}

std::array<int32_t, 10> FlatStitch()
{
    // direction none, match 30, confidence 50, strength 25, blend 5, plane, feature 0,
    // graph cut seams, no exposure compensation, ray bundle adjustment
    return {2, 30, 50, 25, 5, 0, 0, 2, 0, 0};
}

} // namespace

TEST(FileFusionJobs, TwoByTwoCropsStitchBackIntoThePhoto)
{
    TempFolder folder;
    const cv::Mat photo = MakeSharpImage(480, 360, 7);
    usys_ref<StitchJobContext> c(new StitchJobContext);
    c->settings = FlatStitch();
    // Four crops of 300 x 220 overlapping by 120 and 80 pixels; an 8-bit file is skipped.
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s < 2; ++s)
            c->files.push_back(folder.write("crop" + std::to_string(r * 2 + s) + ".png",
                                            photo(cv::Rect(s * 180, r * 140, 300, 220)).clone()));
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    c->files.push_back(folder.write("grey.png", grey));
    c->files.push_back((folder.path / "missing.png").u16string());
    RunStitchJob(*c);
    ASSERT_EQ(JudgeStitchJob(*c), FusionOutcome::Result);
    const cv::Mat result = MatOf(c->result.get());
    EXPECT_NEAR(result.cols, photo.cols, photo.cols * 0.02);
    EXPECT_NEAR(result.rows, photo.rows, photo.rows * 0.02);
    EXPECT_GE(Ncc(result, photo), 0.95);
}

TEST(FileFusionJobs, StitchFailsOrIsCancelledWithoutAResult)
{
    TempFolder folder;
    const cv::Mat photo = MakeSharpImage(200, 150, 3);
    usys_ref<StitchJobContext> one(new StitchJobContext);
    one->settings = FlatStitch();
    one->files = {folder.write("a.png", photo), (folder.path / "none.png").u16string()};
    RunStitchJob(*one);
    EXPECT_EQ(JudgeStitchJob(*one), FusionOutcome::Failed);

    // A job whose user cancelled gives up even a result it holds.
    usys_ref<StitchJobContext> cancelled(new StitchJobContext);
    cancelled->result = AllocateDib(4, 4, 24);
    cancelled->cancel = 1;
    EXPECT_EQ(JudgeStitchJob(*cancelled), FusionOutcome::Cancelled);
    EXPECT_EQ(cancelled->result, nullptr);
}

TEST(FileFusionJobs, HdrKeepsWhatTheDarkestExposureSaw)
{
    TempFolder folder;
    // A scene of radiance 0..4 (a ramp with texture); exposures 1/4, 1 and 4 clip differently.
    const cv::Mat sharp = MakeSharpImage(320, 240, 11);
    cv::Mat scene;
    sharp.convertTo(scene, CV_32FC3, 1.0 / 255.0);
    cv::Mat ramp(scene.size(), CV_32FC3);
    for (int x = 0; x < ramp.cols; ++x)
        ramp.col(x).setTo(cv::Scalar::all(0.25 + 3.75 * x / (ramp.cols - 1)));
    scene = scene.mul(ramp);
    usys_ref<HdrJobContext> c(new HdrJobContext);
    std::vector<cv::Mat> shots;
    for (double gain : {0.25, 1.0, 4.0}) {
        cv::Mat shot;
        scene.convertTo(shot, CV_8UC3, 255.0 * gain);
        shots.push_back(shot);
        c->files.push_back(folder.write("exp" + std::to_string(shots.size()) + ".png", shot));
    }
    RunHdrJob(*c);
    ASSERT_EQ(JudgeHdrJob(*c), FusionOutcome::Result);
    const cv::Mat result = MatOf(c->result.get());
    ASSERT_EQ(result.size(), scene.size());
    // Where the darkest exposure is not clipped, the result is not clipped either.
    cv::Mat darkUnclipped, resultClipped;
    cv::inRange(shots[0], cv::Scalar::all(0), cv::Scalar::all(254), darkUnclipped);
    cv::inRange(result, cv::Scalar::all(255), cv::Scalar::all(255), resultClipped);
    cv::Mat both;
    cv::bitwise_and(darkUnclipped, resultClipped, both);
    EXPECT_LE(cv::countNonZero(both), 4); // at most the single brightest sample's pixels
    // And the bright end, which the middle exposure clips, keeps its texture.
    const cv::Rect bright(result.cols - 60, 0, 60, result.rows);
    cv::Scalar mean, deviation;
    cv::meanStdDev(result(bright), mean, deviation);
    EXPECT_GT(deviation[1], 5.0);
}

TEST(FileFusionJobs, HdrStopsAtAnotherSizeOrDepth)
{
    TempFolder folder;
    const cv::Mat a = MakeSharpImage(160, 120, 1);
    cv::Mat small, grey;
    cv::resize(a, small, cv::Size(80, 60));
    cv::cvtColor(a, grey, cv::COLOR_BGR2GRAY);
    const struct {
        const char* name;
        cv::Mat second;
        FusionOutcome outcome;
    } cases[] = {{"size", small, FusionOutcome::SizeMismatch},
                 {"depth", grey, FusionOutcome::NotUsable}};
    for (const auto& k : cases) {
        usys_ref<HdrJobContext> c(new HdrJobContext);
        c->files = {folder.write(std::string(k.name) + "1.png", a),
                    folder.write(std::string(k.name) + "2.png", k.second),
                    folder.write(std::string(k.name) + "3.png", a)};
        RunHdrJob(*c);
        EXPECT_EQ(JudgeHdrJob(*c), k.outcome) << k.name;
        EXPECT_EQ(c->result, nullptr);
    }
    // A cancel before loading: no result, no message.
    usys_ref<HdrJobContext> c(new HdrJobContext);
    c->files = {folder.write("c1.png", a), folder.write("c2.png", a)};
    c->cancel = 1;
    RunHdrJob(*c);
    EXPECT_EQ(JudgeHdrJob(*c), FusionOutcome::Cancelled);
}

// Open grey images are stitched as they are: the result is grey again and holds each piece
// where it was cut from, relative to the others.
TEST(FileFusionJobs, GreyCopiesStitchIntoAGreyPicture)
{
    cv::Mat photo;
    cv::cvtColor(MakeSharpImage(480, 360, 5), photo, cv::COLOR_BGR2GRAY);
    usys_ref<StitchJobContext> c(new StitchJobContext);
    c->settings = FlatStitch();
    std::vector<cv::Point> cuts;
    std::vector<cv::Mat> pieces;
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s < 2; ++s) {
            cuts.emplace_back(s * 180, r * 140);
            pieces.push_back(photo(cv::Rect(cuts.back(), cv::Size(300, 220))).clone());
            c->copies.push_back(BlockOf(pieces.back()));
        }
    RunStitchJob(*c);
    ASSERT_EQ(JudgeStitchJob(*c), FusionOutcome::Result);
    ASSERT_TRUE(IsGreyDib(c->result.get()));
    const cv::Mat result = GreyOf(c->result.get());
    EXPECT_NEAR(result.cols, photo.cols, photo.cols * 0.02);
    EXPECT_NEAR(result.rows, photo.rows, photo.rows * 0.02);
    const cv::Point origin = PlaceOf(pieces[0], result);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const cv::Point shift = PlaceOf(pieces[i], result) - origin;
        EXPECT_NEAR(shift.x, cuts[i].x, 2) << i;
        EXPECT_NEAR(shift.y, cuts[i].y, 2) << i;
    }
}

// Open grey exposures fuse into a grey picture that keeps what the darkest one saw.
TEST(FileFusionJobs, GreyCopiesFuseIntoAGreyPicture)
{
    cv::Mat sharp;
    cv::cvtColor(MakeSharpImage(320, 240, 13), sharp, cv::COLOR_BGR2GRAY);
    cv::Mat scene;
    sharp.convertTo(scene, CV_32F, 1.0 / 255.0);
    for (int x = 0; x < scene.cols; ++x)
        scene.col(x) *= 0.25 + 3.75 * x / (scene.cols - 1);
    usys_ref<HdrJobContext> c(new HdrJobContext);
    std::vector<cv::Mat> shots;
    for (double gain : {0.25, 1.0, 4.0}) {
        cv::Mat shot;
        scene.convertTo(shot, CV_8U, 255.0 * gain);
        shots.push_back(shot);
        c->copies.push_back(BlockOf(shot));
    }
    RunHdrJob(*c);
    ASSERT_EQ(JudgeHdrJob(*c), FusionOutcome::Result);
    ASSERT_TRUE(IsGreyDib(c->result.get()));
    const cv::Mat result = GreyOf(c->result.get());
    ASSERT_EQ(result.size(), scene.size());
    cv::Mat darkUnclipped, resultClipped, both;
    cv::inRange(shots[0], 0, 254, darkUnclipped);
    cv::inRange(result, 255, 255, resultClipped);
    cv::bitwise_and(darkUnclipped, resultClipped, both);
    EXPECT_LE(cv::countNonZero(both), 4);
    cv::Scalar mean, deviation;
    cv::meanStdDev(result(cv::Rect(result.cols - 60, 0, 60, result.rows)), mean, deviation);
    EXPECT_GT(deviation[0], 5.0);
}
