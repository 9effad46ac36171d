// The database browser frame: the records of the current database in a grid read in blocks as
// they come into view, with a tool bar for paging, find and the time range, and the commands
// on records, cells and columns.
#pragma once

#include "platform/win/CommandTarget.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class CDb;
class DbRecordModel;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class RegistryProfile;

// A record's stored image file as a report takes it: its name, which tells its format, and its
// bytes as they are kept, with the measurements saved in them.
struct DbStoredFile {
    QString name;
    QByteArray bytes;
};

struct DbFrameHooks {
    RegistryProfile* profile = nullptr;
    // The program's temporary folder: images taken out of the database are written below it.
    QString tempFolder;
    // Opens an image file in an image window of the program (never runs it).
    std::function<void(const QString& path)> openImageFile;
    // Opens one of a record's images (written to path) in an image window bound to its stored
    // image, so that saving the window writes the picture back into the record. Without it the
    // image opens as a file (openImageFile).
    std::function<void(const QString& path, const QString& blobId, const QString& fileName)>
        openRecordImage;
    // Decodes image file bytes for the thumbnails of the images column.
    std::function<QImage(const QByteArray& bytes)> decodeThumbnail;
    // The Options command.
    std::function<void()> options;
    // The counts or the page changed: the main window's status panes show them again.
    std::function<void()> statusChanged;
    // The report templates, and a report from one (empty name: the default one) of a record's
    // stored image files; false when none of them is an image.
    std::function<QStringList()> reportTemplates;
    std::function<bool(std::vector<DbStoredFile> files, const QString& templateName)> createReport;
};

class CDbFrame : public QWidget, public CommandTarget {
public:
    CDbFrame(CDb& db, DbFrameHooks hooks, QWidget* parent = nullptr);
    ~CDbFrame() override;

    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;

    // Runs the record query again (keepPage: stay where the list stands).
    void requery(bool keepPage);
    // The list columns again from the column model.
    void rebuildColumns();
    void refillFindColumns();

    // Toolbar commands.
    void onFind();
    void onTimeRange();
    void goToPage(int page);
    void onPage(int step); // -2 first, -1 previous, 1 next, 2 last
    // Record commands.
    void deleteRecords();
    // Copy: the selected records as text on the clipboard, the shown columns in shown order.
    void copyRecords();
    QString selectedRecordsText() const;
    // A report of the selected record's images (exactly one record selected).
    void makeReport(const QString& templateName);
    bool canMakeReport() const;
    void openRecordImages(int row);
    // Image cell commands (row and header position).
    void openImageCellFile(int row, int section);
    void saveImageCellAs(int row, int section);
    void deleteImageCell(int row, int section);
    void replaceImageCell(int row, int section);
    // Column commands (header position).
    void hideColumn(int section);
    void selectColumns();
    void modifyColumn(int section);
    void addColumn();
    void deleteColumn(int section);
    // Sorting by the column at a header position (a second click turns the direction).
    void sortBy(int section);
    // The context menu of a cell (row and header position): the image cell's commands for an
    // image column, then the record commands.
    void buildCellMenu(class QMenu& menu, int row, int section);

    QTableView* list() const { return m_list; }
    DbRecordModel* model() const { return m_model; }
    QComboBox* findColumnCombo() const { return m_findColumn; }
    QComboBox* findTextCombo() const { return m_findText; }
    QDateTimeEdit* timeFrom() const { return m_from; }
    QDateTimeEdit* timeTo() const { return m_to; }
    const QStringList& findHistory() const { return m_history; }
    int rowsPerPage() const;
    // Status pane 563: "Total: n", or "Total: filtered/total" while a find or time range
    // leaves records out; empty without a query.
    QString totalPaneText() const;
    // The page shown, counted from 0: the page of the view's top row, or the last page when the
    // view stands at its end.
    int currentPage() const;
    int pageCount() const;
    // Status pane 566: "Page: p/pages" of the page shown.
    QString pagePaneText() const;
    // Both, as one line (tests).
    QString statusText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The decimal separator a text of the history was typed under, as the profile keeps it.
    QString typedUnder(const QString& text) const;
    void buildToolbar(class QToolBar* bar);
    void applyColumnWidths();
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void showCellMenu(const QPoint& pos);
    void showHeaderMenu(const QPoint& pos);
    void addRecordItems(class QMenu& menu);
    void onDoubleClicked(const class QModelIndex& index);
    void updateStatus();
    // The page box shows the page shown (the tool bar's "Go to" field).
    void showPageInBox();
    void saveWidths();
    // After a change of the table's columns: the connection is made again, and this frame goes
    // with the old one.
    void reconnectSoon();
    void afterVisibilityChange();
    std::vector<int> selectedRows() const;

    CDb& m_db;
    DbFrameHooks m_hooks;
    QTableView* m_list = nullptr;
    DbRecordModel* m_model = nullptr;
    QComboBox* m_findColumn = nullptr;
    QComboBox* m_findText = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QLineEdit* m_pageBox = nullptr;
    QTimer* m_widthTimer = nullptr;
    QStringList m_history;
    // The decimal separator a text of the history was typed under, where it is not the
    // program's now.
    std::map<QString, QChar> m_typedUnder;
    std::vector<size_t> m_widthsChanged;
    bool m_applyingColumns = false;
};

// The open browser frame, or null.
CDbFrame* CurrentDbFrame();
