// The video overlay sheet's pages: every setting of the text page has its name beside it in
// both editions, and the marker page shows a picture of the chosen marker kind.
#include "view/wnd/VideoOverlaySheet.h"
#include "view/wnd/WatermarkDlg.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

namespace {

const auto* const kOverlaySheetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// The label texts of the form's rows whose field is shown; an empty text for a row without one.
QStringList RowLabels(QWidget* page)
{
    auto* form = qobject_cast<QFormLayout*>(page->layout());
    QStringList labels;
    if (!form)
        return labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
        QLayoutItem* spanning = form->itemAt(row, QFormLayout::SpanningRole);
        if (spanning || !field)
            continue; // a check box that names itself
        if (field->widget() && field->widget()->isHidden())
            continue;
        QLayoutItem* name = form->itemAt(row, QFormLayout::LabelRole);
        auto* label = name ? qobject_cast<QLabel*>(name->widget()) : nullptr;
        labels << (label ? label->text() : QString());
    }
    return labels;
}

TEST(VideoOverlaySheet, EverySettingOfTheTextPageIsNamed)
{
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "microscope");
        CVideoOverlaySheet sheet(astronomy, nullptr);
        const QStringList labels = RowLabels(sheet.txtPage());
        // Position, font size and weight, background, magnification, date and clarity, and the
        // scale in the microscope edition.
        EXPECT_EQ(labels.size(), astronomy ? 7 : 8) << labels.join(QLatin1Char('|')).toStdString();
        for (const QString& label : labels)
            EXPECT_FALSE(label.isEmpty()) << labels.join(QLatin1Char('|')).toStdString();
        // The marker page names its kind and colour (the size rows are named by the kind).
        const QStringList geo = RowLabels(sheet.geoPage());
        ASSERT_GE(geo.size(), 2);
        EXPECT_FALSE(geo[0].isEmpty());
        EXPECT_FALSE(geo[1].isEmpty());
    }
}

TEST(VideoOverlaySheet, MarkerPageShowsTheChosenKind)
{
    CVideoOverlaySheet sheet(false, nullptr);
    CMarkerGeoPage* page = sheet.geoPage();
    QLabel* picture = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->text().isEmpty() && label->width() == 32 && label->height() == 32)
            picture = label;
    ASSERT_NE(picture, nullptr);
    QImage shown[6];
    for (int kind = 0; kind <= 5; ++kind) {
        page->kindList()->setCurrentIndex(kind);
        shown[kind] = picture->pixmap().toImage();
    }
    EXPECT_TRUE(shown[0].isNull()) << "no marker, no picture";
    // The cross runs through the middle; a rectangle and a circle leave it empty.
    const auto inked = [](const QImage& image, int x, int y) {
        return !image.isNull() && qAlpha(image.pixel(x, y)) > 0;
    };
    EXPECT_TRUE(inked(shown[1], 16, 4)) << "cross arm";
    EXPECT_FALSE(inked(shown[2], 16, 16)) << "rectangle centre";
    EXPECT_FALSE(inked(shown[3], 16, 16)) << "circle centre";
    EXPECT_TRUE(inked(shown[4], 16, 16));
    EXPECT_TRUE(inked(shown[5], 16, 16));
    EXPECT_NE(shown[2], shown[3]);
    EXPECT_NE(shown[4], shown[5]);
}

TEST(VideoOverlaySheet, WatermarkDialogNamesItsFields)
{
    CWatermarkDlg dialog(0, 50);
    const QStringList labels = RowLabels(&dialog);
    ASSERT_GE(labels.size(), 2);
    EXPECT_FALSE(labels[0].isEmpty());
    EXPECT_NE(labels[0], QStringLiteral("%")) << "the transparency is named";
    EXPECT_FALSE(labels[1].isEmpty()) << "the file is named";
}

} // namespace
