// The counting trial on a fixture drawn outside the program: 100 discs (30 touching pairs)
// counted within 2, their mean area within 3 %, and a region counting only its discs.
#include "count/CountDepth.h"
#include "platform/pixolan/ZivaSegm.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Disc {
    int x, y, r, area;
};

std::string DataPath(const char* name)
{
    const char* root = std::getenv("ORB_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/count/data/" + name;
}

struct FreeObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

TEST(CountDiscs, FixtureCountedWithItsAreasAndInARegion)
{
    const cv::Mat display = cv::imread(DataPath("discs.png"), cv::IMREAD_COLOR);
    ASSERT_FALSE(display.empty());
    std::vector<Disc> discs;
    std::ifstream in(DataPath("discs-areas.txt"));
    for (Disc d; in >> d.x >> d.y >> d.r >> d.area;)
        discs.push_back(d);
    ASSERT_EQ(discs.size(), 100u);
    PackedDibPtr dib = AllocateDib(display.cols, display.rows, 24);
    cv::Mat rows(display.rows, display.cols, CV_8UC3, DibBits(dib.get()),
                 size_t(DibStride(dib.get())));
    cv::flip(display, rows, 0);

    ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
    ASSERT_NE(h, nullptr);
    // A category as the dialog builds one: dark pixels, area filter of a new category (10 up).
    CountAutoParam param;
    param.method = 0;
    param.r = ColorRange{0, 128, 0, 128, 0, 128};
    CountOptions options;
    options.bEnableArea = 1;
    options.areaMin = 10;
    const SegmRequest q = BuildSegmRequest(param);
    const SegmParams p = BuildSegmParams(0x0000FF, options, 1);
    ASSERT_EQ(ziva_segm_pro(h, dib.get(), 1, &q, &p), 0);
    auto result = [&] {
        SegmObject* raw = nullptr;
        const int n = ziva_segm_result(h, nullptr, &raw);
        std::unique_ptr<SegmObject, FreeObjects> owned(raw);
        return n > 0 ? std::vector<SegmObject>(raw, raw + n) : std::vector<SegmObject>();
    };
    const std::vector<SegmObject> objects = result();
    EXPECT_NEAR(double(objects.size()), 100.0, 2.0);
    double trueMean = 0, mean = 0;
    for (const Disc& d : discs)
        trueMean += d.area / 100.0;
    for (const SegmObject& o : objects)
        mean += o.area / double(objects.size());
    EXPECT_NEAR(mean, trueMean, 0.03 * trueMean);

    // The selection x 0 .. 400, rows 0 .. 230 from the top: the discs whose centre lies in it.
    const CountRoiCorners roi = ComputeCountRoi(true, true, QRectF(0, 0, 400, 230), 1000, 700);
    EXPECT_NE(ziva_segm_roi(h, dib.get(), roi.x0, roi.y0, roi.x1, roi.y1), 0);
    int inside = 0;
    for (const Disc& d : discs)
        inside += d.x < 400 && d.y < 230 ? 1 : 0;
    const std::vector<SegmObject> inRegion = result();
    EXPECT_EQ(int(inRegion.size()), inside);
    for (const SegmObject& o : inRegion)
        EXPECT_TRUE(o.x < 400 && o.y < 230) << o.x << "," << o.y;
    ziva_segm_fini(h);
}

} // namespace
