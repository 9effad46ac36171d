// Window ▸ Windows...: the document windows listed, activated, saved and closed from the list.
#include "app/MdiTabGroups.h"
#include "app/WindowsManagerDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/CommandTarget.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

// Registered during static initialisation, so the environment is set up before the first test
// runs; GoogleTest takes ownership of the object.
const auto* const kWindowsManagerDlgApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// A document window: Save enabled or not, counting its saves; it may refuse to close.
class Document : public QWidget, public CommandTarget {
public:
    Document(bool canSave, bool staysOpen) : m_canSave(canSave), m_staysOpen(staysOpen) {}
    bool OnCommand(uint32_t id) override
    {
        if (id != 57603)
            return false;
        ++saves;
        return true;
    }
    std::optional<bool> OnUpdateCommand(uint32_t id) const override
    {
        // An empty optional is a different answer from false: false means the window knows the
        // save command but has it disabled, nullopt that it has no say on that id.
        return id == 57603 ? std::optional<bool>(m_canSave) : std::nullopt;
    }
    int saves = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An ignored close event makes close() return false, and the subwindow around this widget
        // then stays open as well.
        if (m_staysOpen)
            event->ignore();
    }

private:
    bool m_canSave;
    bool m_staysOpen;
};

void Select(QListWidget* list, std::initializer_list<int> rows)
{
    // Clearing first makes the selection exactly the given rows. Each row must exist, since item()
    // returns null for one out of range.
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

} // namespace

TEST(WindowsManagerDlg, ListsActivatesSavesAndClosesDocumentWindows)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // Declared before the dialog that gets its address, so it is destroyed after it.
    CMdiTabGroups area;
    area.resize(600, 400);
    area.show();
    const struct {
        const char* title;
        bool canSave;
        bool staysOpen;
    } docs[] = {{"a.png", true, false}, {"Image 2", false, false}, {"c.tif", true, true}};
    std::vector<Document*> documents;
    // A QPointer turns null when its subwindow is deleted, which is how the test later tells a
    // closed window from one that refused.
    std::vector<QPointer<QMdiSubWindow>> subs;
    for (const auto& d : docs) {
        auto* doc = new Document(d.canSave, d.staysOpen);
        QMdiSubWindow* sub = area.addSubWindow(doc);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(QString::fromLatin1(d.title));
        sub->show();
        documents.push_back(doc);
        subs.emplace_back(sub);
    }
    // The middle window is neither the first row nor the last one shown, so its row can only come
    // selected because it is active.
    area.setActiveSubWindow(subs[1]);

    CMFCWindowsManagerDialogEx dialog(&area);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Windows"));
    EXPECT_EQ(dialog.label()->text(), QStringLiteral("&Select Window:"));
    QListWidget* list = dialog.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("a.png"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("c.tif"));
    // The active window comes selected.
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    // Tabs have no arrangement to offer.
    EXPECT_TRUE(dialog.button(CMFCWindowsManagerDialogEx::Cascade)->isHidden());

    QPushButton* activate = dialog.button(CMFCWindowsManagerDialogEx::Activate);
    Select(list, {0, 2});
    EXPECT_FALSE(activate->isEnabled()); // one window at a time
    // Save reaches only the windows whose Save is enabled.
    Select(list, {0, 1, 2});
    dialog.button(CMFCWindowsManagerDialogEx::Save)->click();
    EXPECT_EQ(documents[0]->saves, 1);
    EXPECT_EQ(documents[1]->saves, 0);
    EXPECT_EQ(documents[2]->saves, 1);

    Select(list, {0});
    EXPECT_TRUE(activate->isEnabled());
    activate->click();
    EXPECT_EQ(area.activeSubWindow(), subs[0]);

    // Closing asks each window; one that refuses stays listed.
    Select(list, {1, 2});
    dialog.button(CMFCWindowsManagerDialogEx::CloseWindows)->click();
    // No event loop runs here, so the deletion that WA_DeleteOnClose posts has to be delivered by
    // hand before the pointers are checked. The document goes with its subwindow: documents[1]
    // must not be used after this.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(subs[1].isNull());
    EXPECT_FALSE(subs[2].isNull());
    // With "Image 2" gone, "c.tif" moves up from row 2 to row 1, so selecting row 1 below means
    // subs[2].
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("c.tif"));

    // OK activates the chosen window and closes the dialog.
    Select(list, {1});
    dialog.okButton()->click();
    EXPECT_EQ(area.activeSubWindow(), subs[2]);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}
