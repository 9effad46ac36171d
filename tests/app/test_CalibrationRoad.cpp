// Calibrating an image window as a user does it: the Calibrate command on a ruler image, the
// line's ends dragged onto two ticks, a known length typed, the entry stored and the image's
// scale set; the magnification dialog's list and its reordering.
#include "app/CalibrateDlg.h"
#include "app/MagDlg.h"
#include "app/MagnificationServices.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MagnificationFile.h"
#include "measure/layers/MagnificationTable.h"
#include "platform/i18n/I18n.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

const auto* const kCalibrationRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class CalibrationRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillPredefinedUnitTexts();
        CurrentLengthUnit = 0;
        Magnifications = {};
        ActiveMagnification = -1;
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return int(MsgBox::IdYes);
        };
        InitMagnificationTable(file("user.magn"));
        InstallCalibrationServices();
        area.resize(900, 700);
        area.show();
        // A ruler: white, with a black tick every 50 pixels.
        cv::Mat m(100, 420, CV_8UC3, cv::Scalar(255, 255, 255));
        for (int x = 10; x < 420; x += 50)
            cv::line(m, {x, 20}, {x, 80}, cv::Scalar(0, 0, 0));
        ASSERT_TRUE(cv::imwrite(file("ruler.png").toStdString(), m));
    }
    void TearDown() override
    {
        TheViewServices().messageBox = [](const QString&, uint32_t, QWidget*) {
            return int(MsgBox::IdNo);
        };
        area.closeAllSubWindows();
        DrainAppEvents(4);
        TheViewServices() = ViewServices{};
        Magnifications = {};
        ActiveMagnification = -1;
    }
    CScopeView* Open(const QString& path)
    {
        auto* frame = new CScopeFrame(ViewStill);
        QMdiSubWindow* sub = area.addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(820, 640);
        sub->show();
        DrainAppEvents(4);
        CScopeView* view = frame->view();
        EXPECT_EQ(view->LoadFile(path), 1);
        DrainAppEvents(4);
        return view;
    }
    static QPoint At(CScopeView* view, const QPointF& image)
    {
        return view->transform().ImageToClient(image).toPoint();
    }
    static void Drag(CScopeView* view, const QPointF& from, const QPointF& to)
    {
        QWidget* vp = view->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, At(view, from));
        QMouseEvent move(QEvent::MouseMove, At(view, to), vp->mapToGlobal(At(view, to)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, At(view, to));
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QMdiArea area;
    QStringList shown;
};

} // namespace

TEST_F(CalibrationRoad, RulerCalibratesImageAndStoresMagnification)
{
    CScopeView* view = Open(file("ruler.png"));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Calibrate));
    auto* dlg = dynamic_cast<CCalibrateDlg*>(view->calibrationDialog());
    ASSERT_NE(dlg, nullptr);
    // A second dialog is not offered while one is open.
    EXPECT_FALSE(view->CanCalibrate());
    // Without a unit of its own the dialog offers micrometres.
    EXPECT_EQ(dlg->unitCombo()->currentIndex(), 3);

    // Ends onto the ticks at x = 10 and x = 310: 300 pixels.
    const CalibrationLine placed = view->calibrationLine();
    Drag(view, placed.first, {10, 50});
    Drag(view, view->calibrationLine().second, {310, 50});
    EXPECT_NEAR(view->calibrationLine().length(), 300.0, 1e-9);

    QTest::keyClicks(dlg->lengthEdit(), QStringLiteral("600"));
    // 300 pixels along 600 um: 5e5 pixels per metre.
    EXPECT_EQ(dlg->resolutionEdit()->text(), QStringLiteral("500000.00"));
    EXPECT_FALSE(dlg->okButton()->isEnabled()); // no magnification name yet
    EXPECT_TRUE(dlg->FormatCalibration().startsWith(QStringLiteral("300.000 ")));

    dlg->magnificationCombo()->setEditText(QStringLiteral("10"));
    EXPECT_TRUE(dlg->okButton()->isEnabled());
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    DrainAppEvents(4);

    EXPECT_EQ(view->calibrationDialog(), nullptr);
    EXPECT_DOUBLE_EQ(view->calibrationResolution(), 5e5);
    ASSERT_EQ(CountMagnificationsInUse(), 1);
    EXPECT_EQ(MagnificationName(Magnifications[0]), QStringLiteral("10X"));
    EXPECT_DOUBLE_EQ(Magnifications[0].resolution, 5e5);
    EXPECT_EQ(ActiveMagnification, 0);

    // The per-user file holds the new entry.
    MagnificationTable back{};
    int32_t index = -1;
    ReadMagnificationFile(back, index, file("user.magn"));
    EXPECT_EQ(MagnificationName(back[0]), QStringLiteral("10X"));
    EXPECT_EQ(index, 0);

    // The same name in another case is refused and the dialog stays open.
    ASSERT_TRUE(view->OnCommand(ViewCmd::Calibrate));
    dlg = dynamic_cast<CCalibrateDlg*>(view->calibrationDialog());
    ASSERT_NE(dlg, nullptr);
    QTest::keyClicks(dlg->lengthEdit(), QStringLiteral("100"));
    dlg->magnificationCombo()->setEditText(QStringLiteral("10x"));
    shown.clear();
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    DrainAppEvents(4);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(view->calibrationDialog(), dlg);
    EXPECT_EQ(CountMagnificationsInUse(), 1);
}

// A key press as X11 delivers it: the Ctrl and Shift keys carry the key symbol of their side.
void SendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods, quint32 keysym)
{
    QKeyEvent event(type, key, mods, 0, keysym, 0);
    QApplication::sendEvent(to, &event);
}

TEST_F(CalibrationRoad, ArrowsMoveTheEndOfTheModifiersSide)
{
    CScopeView* view = Open(file("ruler.png"));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Calibrate));
    auto* dlg = dynamic_cast<CCalibrateDlg*>(view->calibrationDialog());
    ASSERT_NE(dlg, nullptr);
    constexpr quint32 ShiftL = 0xffe1, ShiftR = 0xffe2, CtrlL = 0xffe3, CtrlR = 0xffe4;
    const struct {
        int modifierKey;
        quint32 keysym;
        Qt::KeyboardModifier mod;
        int arrow;
        QPointF firstMoves, secondMoves;
    } cases[] = {{Qt::Key_Control, CtrlL, Qt::ControlModifier, Qt::Key_Right, {1, 0}, {0, 0}},
                 {Qt::Key_Control, CtrlR, Qt::ControlModifier, Qt::Key_Right, {0, 0}, {1, 0}},
                 {Qt::Key_Shift, ShiftL, Qt::ShiftModifier, Qt::Key_Up, {0, -1}, {0, 0}},
                 {Qt::Key_Shift, ShiftR, Qt::ShiftModifier, Qt::Key_Down, {0, 0}, {0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        const CalibrationLine before = view->calibrationLine();
        SendKey(view, QEvent::KeyPress, c.modifierKey, Qt::NoModifier, c.keysym);
        SendKey(view, QEvent::KeyPress, c.arrow, c.mod, 0);
        SendKey(view, QEvent::KeyRelease, c.arrow, c.mod, 0);
        SendKey(view, QEvent::KeyRelease, c.modifierKey, c.mod, c.keysym);
        const CalibrationLine after = view->calibrationLine();
        EXPECT_EQ(after.first - before.first, c.firstMoves);
        EXPECT_EQ(after.second - before.second, c.secondMoves);
        // The dialog measures the moved line.
        QLineEdit* pixels = GetDlgItem<QLineEdit>(dlg, 1050);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->text(), QString::asprintf("%.3f", after.length()));
    }
    // The illustration of how to lay the line is drawn at the size the dialog gives it.
    dlg->resize(420, 480);
    dlg->show();
    QWidget* picture = GetDlgItem<QWidget>(dlg, 1141);
    ASSERT_NE(picture, nullptr);
    const QImage drawn = picture->grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    // The red of the line laid along the scale is on it.
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 50);
}

TEST_F(CalibrationRoad, ResolutionFieldShowsRefusals)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    CScopeView* view = Open(file("ruler.png"));
    ASSERT_TRUE(view->OnCommand(ViewCmd::Calibrate));
    auto* dlg = dynamic_cast<CCalibrateDlg*>(view->calibrationDialog());
    ASSERT_NE(dlg, nullptr);
    const struct {
        const char* typed;
        QChar separator;
        const char* key; // or the text itself when it starts with no "ids_"; empty: cleared
    } cases[] = {
        {"0", u'.', "ids_calibratedlgtoobig"},
        {"-3", u'.', "ids_calibratedlgtoosmall"},
        {"12abc", u'.', "ids_inputv"},
        {"12abc", u',', "ids_inputv"},
        {"", u'.', ""},
        // Under a decimal comma a point before three digits may be a thousands mark.
        {"1.234", u',', "1.234 could be read two ways; type 1234 or 1,234."},
    };
    for (const auto& c : cases) {
        const ScopedDecimalSeparator notation(c.separator);
        dlg->lengthEdit()->setText(QString::fromLatin1(c.typed));
        const QString key = QString::fromLatin1(c.key);
        const QString expected = key.startsWith(QStringLiteral("ids_")) ? i18n_string(key) : key;
        EXPECT_EQ(dlg->resolutionEdit()->text(), expected) << c.typed;
        EXPECT_FALSE(dlg->applyButton()->isEnabled()) << c.typed;
    }
    {
        // The same length in the comma's own notation is taken.
        const ScopedDecimalSeparator notation(u',');
        dlg->lengthEdit()->setText(QStringLiteral("1,234"));
        EXPECT_TRUE(dlg->applyButton()->isEnabled());
    }
    // Apply sets the image's scale and leaves the table alone.
    dlg->lengthEdit()->setText(QStringLiteral("1"));
    ASSERT_TRUE(dlg->applyButton()->isEnabled());
    QTest::mouseClick(dlg->applyButton(), Qt::LeftButton);
    EXPECT_GT(view->calibrationResolution(), 0);
    EXPECT_EQ(CountMagnificationsInUse(), 0);
}

TEST_F(CalibrationRoad, MagnificationDialogReordersAndDeletesOnItsCopy)
{
    for (int i = 0; i < 3; ++i)
        SetMagnificationEntry(Magnifications[size_t(i)], QStringLiteral("%1X").arg(4 << i),
                              1000.0 * (i + 1), QStringLiteral("mm"));
    CMagDlg dlg(Magnifications);
    QTreeWidget* list = dlg.list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    QPushButton* up = dlg.button(1097);
    QPushButton* down = dlg.button(1111);
    list->topLevelItem(0)->setSelected(true);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(MagnificationName(dlg.table()[0]), QStringLiteral("8X"));
    EXPECT_EQ(MagnificationName(dlg.table()[1]), QStringLiteral("4X"));
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());

    QTest::mouseClick(dlg.button(1101), Qt::LeftButton); // Delete, answered Yes
    EXPECT_EQ(CountMagnificationsInUse(dlg.table()), 2);
    EXPECT_EQ(MagnificationName(dlg.table()[1]), QStringLiteral("16X"));
    // The program's table is untouched until OK.
    EXPECT_EQ(CountMagnificationsInUse(), 3);
}

// A table file that cannot be read holds every calibration the user made: it is moved aside
// with its bytes intact and the user is told where, and the exit write then starts a new file
// instead of writing over it.
TEST_F(CalibrationRoad, DamagedTableFileIsSetAsideNeverOverwritten)
{
    const QString path = file("damaged.magn");
    const QByteArray bytes(1000, 'x'); // no layout the table was ever stored in
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString notice = InitMagnificationTable(path);
    const QString aside = path + QStringLiteral(".corrupt-1");
    EXPECT_EQ(notice, i18n_string(QStringLiteral("ids_magnsetaside"))
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
    EXPECT_EQ(CountMagnificationsInUse(Magnifications), 0);
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    ExitMagnificationTable();
    EXPECT_EQ(QFileInfo(path).size(), kMagnFileSize);

    // A missing file is the first start: nothing to tell.
    EXPECT_TRUE(InitMagnificationTable(file("new.magn")).isEmpty());
}
