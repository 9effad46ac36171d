// The thumbnails window's report commands: the selected still images in the order they were
// selected, with their measurement tables, from the default template or a template by position,
// and the export options asked once and only when some image has measurements.
#include "tests/view/wnd/ScratchProfile.h"
#include "tests/view/wnd/WidgetApp.h"

#include "ThumbnailTestViews.h"

#include "browser/wnd/ThumbnailView.h"
#include "image/PackedDib.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

namespace {

const auto* const kThumbnailReportApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

struct MadeReport {
    std::vector<QSize> imageSizes;
    QStringList firstCells; // cell 1 of each table's first row
    QString templateName;
};

class ThumbnailReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.profile = &scratch.profile;
        s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
        s.reportTemplates = [] { return QStringList{"Plain.docx", "Counts.xlsx"}; };
        s.createReport = [this](ReportData data, const QString& templateName, QWidget*) {
            MadeReport r;
            EXPECT_TRUE(data.MakePictures([] { return false; }));
            for (const QImage& image : data.images)
                r.imageSizes.push_back(image.size());
            for (const ReportTable& table : data.tables)
                r.firstCells << (table.rows.empty() ? QString() : table.rows.front()[1]);
            r.templateName = templateName;
            reports.push_back(r);
        };
        // Three still images of different sizes, each with a table naming it.
        const QSize sizes[] = {{40, 30}, {50, 20}, {60, 10}};
        for (int i = 0; i < 3; ++i) {
            CScopeView* view = still.Add(sizes[i], QStringLiteral("*image%1").arg(i));
            view->measurements().reportTable = [i] {
                ReportTable table;
                ReportRow row;
                row[1] = QStringLiteral("view %1").arg(i);
                table.rows.push_back(row);
                return table;
            };
            view->measurements().shapeCount = [this, i] { return shapes[size_t(i)]; };
        }
        ThumbnailHost host;
        host.views = [this] { return still.views; };
        thumbs = std::make_unique<CThumbnailView>(host);
    }
    void TearDown() override
    {
        thumbs.reset();
        still.Clear();
        Drain();
        TheViewServices() = ViewServices{};
    }

    ScratchProfile scratch;
    ThumbnailTestViews still;
    std::array<int32_t, 3> shapes{};
    std::unique_ptr<CThumbnailView> thumbs;
    std::vector<MadeReport> reports;
};

} // namespace

TEST_F(ThumbnailReportTest, ReportsTakeTheSelectionInTheOrderItWasMade)
{
    ASSERT_EQ(thumbs->entryCount(), 3);
    // Nothing selected: every report command is off and does nothing.
    for (uint32_t id : {ThumbCmd::CurrentReport, ThumbCmd::ReportTemplateFirst}) {
        EXPECT_EQ(thumbs->OnUpdateCommand(id), std::optional<bool>(false)) << id;
        EXPECT_TRUE(thumbs->OnCommand(id));
    }
    EXPECT_TRUE(reports.empty());

    thumbs->setSelected(2, true);
    thumbs->setSelected(0, true);
    const struct {
        uint32_t id;
        bool enabled;
        const char* templateName; // null: no report
    } cases[] = {
        {ThumbCmd::CurrentReport, true, ""},
        {ThumbCmd::ReportTemplateFirst, true, "Plain.docx"},
        {ThumbCmd::ReportTemplateFirst + 1, true, "Counts.xlsx"},
        {ThumbCmd::ReportTemplateFirst + 2, false, nullptr}, // beyond the two templates
        {ThumbCmd::ReportTemplateLast, false, nullptr},
    };
    for (const auto& c : cases) {
        reports.clear();
        EXPECT_EQ(thumbs->OnUpdateCommand(c.id), std::optional<bool>(c.enabled)) << c.id;
        EXPECT_TRUE(thumbs->OnCommand(c.id));
        if (!c.templateName) {
            EXPECT_TRUE(reports.empty()) << c.id;
            continue;
        }
        ASSERT_EQ(reports.size(), 1u) << c.id;
        EXPECT_EQ(reports[0].templateName, c.templateName);
        EXPECT_EQ(reports[0].imageSizes, (std::vector<QSize>{{60, 10}, {40, 30}}));
        EXPECT_EQ(reports[0].firstCells, (QStringList{"view 2", "view 0"}));
    }
}

TEST_F(ThumbnailReportTest, TheExportOptionsAreAskedOnceWhenAnImageHasMeasurements)
{
    thumbs->setSelected(1, true);
    thumbs->setSelected(0, true);
    shapes[0] = 2;
    // Any answer but OK ends the command without a report.
    int asked = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            modal->reject();
        }
    });
    answer.start();
    thumbs->OnCommand(ThumbCmd::CurrentReport);
    answer.stop();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(reports.empty());

    // Told not to ask, the report is made straight away.
    scratch.profile.writeInt("ExportOptions", "ShowDlg", 0);
    thumbs->OnCommand(ThumbCmd::CurrentReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].imageSizes, (std::vector<QSize>{{50, 20}, {40, 30}}));
}
