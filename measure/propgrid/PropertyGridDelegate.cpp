// The editors of the property grid: spin boxes, truth lists, colour popups, drawn sample lists,
// ticked label items, dialog buttons and the font dialog.
#include "measure/propgrid/PropertyGridDelegate.h"

#include "measure/propgrid/PropertyGridModel.h"
#include "measure/shapes/ArrowDrawing.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "ui/ColorTables.h"
#include "ui/widgets/CheckComboBox.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QIcon>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace {

// The model hands the item out as a void pointer under ItemRole. An index without such data gives
// a null pointer, so callers test the result before using it.
PropertyGridItem* ItemOf(const QModelIndex& index)
{
    return static_cast<PropertyGridItem*>(index.data(PropertyGridModel::ItemRole).value<void*>());
}

// COLORREF keeps red in the lowest byte, the reverse of the usual RGB hex order: red 255, green
// 128, blue 0 becomes 0x000080FF. Alpha is dropped.
COLORREF ToRef(const QColor& c)
{
    return COLORREF(c.red()) | (COLORREF(c.green()) << 8) | (COLORREF(c.blue()) << 16);
}

// The inverse of ToRef. Callers replace CLR_NONE by the automatic colour first, since the masks
// would turn it into an ordinary colour.
QColor FromRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QIcon SampleIcon(bool arrow, int32_t sample, const QSize& size, const QPalette& palette)
{
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, so it is filled before the sample is drawn on it.
    pixmap.fill(palette.color(QPalette::Base));
    QPainter painter(&pixmap);
    PropertyGridDelegate::DrawSample(painter, QRect(QPoint(0, 0), size), arrow, sample,
                                     palette.color(QPalette::Text), palette.color(QPalette::Base));
    return QIcon(pixmap);
}

// The colour cell: a swatch button that opens the colour popup; the popup's choice is the
// edit.
class ColorCellEditor : public QToolButton, public IColorBarOwner {
public:
    // The item is kept by reference and read again whenever the popup opens or the cell paints, so
    // it has to outlive the editor. The colour is a copy, which lets setModelData compare the
    // choice with the item's old value.
    ColorCellEditor(QWidget* parent, const PropertyGridItem& item,
                    std::function<void(ColorCellEditor*)> commit)
        : QToolButton(parent), m_item(item), m_colour(item.color()), m_commit(std::move(commit))
    {
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setAutoRaise(true);
        connect(this, &QToolButton::clicked, this, [this] { OpenPopup(); });
    }
    ~ColorCellEditor() override
    {
        // The popup is created without this editor as its Qt parent and may still be open.
        // Clearing the owner keeps it from calling back into a destroyed editor.
        if (m_popup)
            m_popup->GetMenuBar()->SetOwner(nullptr);
    }

    COLORREF colour() const { return m_colour; }

    void OpenPopup()
    {
        ColorBarSetup setup;
        setup.colours = DefaultColorPalette();
        setup.current = m_colour;
        setup.automaticLabel = m_item.automaticCaption();
        setup.otherLabel = m_item.otherCaption();
        setup.automaticColour = m_item.automaticColor();
        setup.columns = 8;
        m_popup = new CMFCColorPopupMenuEx(nullptr, setup, this);
        // The owner is set before the popup is shown, so that a choice reaches OnColorSelected.
        m_popup->GetMenuBar()->SetOwner(this);
        // Opens one pixel below the button's lower edge, in screen coordinates.
        m_popup->ShowAt(mapToGlobal(QPoint(0, height() + 1)));
        // Moves the keyboard from the cell to the colour bar.
        m_popup->GetMenuBar()->setFocus();
    }

    void OnColorSelected(COLORREF colour) override
    {
        // Stored before the commit, because the commit leads to setModelData, which reads the
        // choice back through colour().
        m_colour = colour;
        update();
        if (m_commit)
            m_commit(this);
    }
    void OnColorBarClosed() override {}
    void OnColorDialog(bool) override {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        // CLR_NONE stands for the automatic choice and has no colour of its own to draw.
        const COLORREF c = m_colour == CLR_NONE ? m_item.automaticColor() : m_colour;
        // A square inset by three pixels: in a cell 20 high it is 14 by 14, and the dots start at
        // x = 22.
        const QRect swatch(3, 3, height() - 6, height() - 6);
        p.fillRect(swatch, FromRef(c));
        p.setPen(palette().color(QPalette::Text));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, so it is shrunk to stay on the swatch.
        p.drawRect(swatch.adjusted(0, 0, -1, -1));
        p.drawText(rect().adjusted(height() + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("..."));
    }

private:
    const PropertyGridItem& m_item;
    COLORREF m_colour;
    std::function<void(ColorCellEditor*)> m_commit;
    QPointer<CMFCColorPopupMenuEx> m_popup;
};

// A read-only text with a "..." button.
class ButtonCellEditor : public QWidget {
public:
    // typed, when given, receives what the user types into the cell: the value is only ever
    // changed through the button's dialog, which then starts from those characters.
    ButtonCellEditor(QWidget* parent, const QString& text, std::function<void()> pressed,
                     std::function<void(const QString&)> typed = {})
        : QWidget(parent), m_typed(std::move(typed))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_text = new QLineEdit(text, this);
        m_text->setReadOnly(true);
        m_text->setFrame(false);
        // Key presses are delivered to the line edit, not to this widget, so typing can only be
        // caught through a filter.
        m_text->installEventFilter(this);
        // Keys reach the text: a key that opened the editor is passed on to it, too.
        setFocusProxy(m_text);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        layout->addWidget(m_text, 1);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [pressed] { pressed(); });
    }
    void SetText(const QString& text) { m_text->setText(text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_text && m_typed && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Control characters such as Return, and combinations with Ctrl or Alt, are not
            // typing. They go on to the line edit, so copying from the read-only text still works.
            const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                                   !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (printable) {
                m_typed(text);
                // Consumed here: the characters go to the dialog and never appear in the cell.
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QLineEdit* m_text;
    std::function<void(const QString&)> m_typed;
};

LOGFONTW LogFontFromQFont(const QFont& f, const LOGFONTW& base)
{
    // Starts from the old record, so fields the Qt font is not asked for, such as the character
    // set, keep their values.
    LOGFONTW lf = base;
    // A negative height means character height in GDI. A Qt font sized in points reports a pixel
    // size of -1 and is converted at 96 dots per inch: 12 points give 16.5, cut to 16, stored as
    // -16.
    lf.lfHeight = f.pixelSize() > 0 ? -f.pixelSize() : -int32_t(f.pointSizeF() * 96 / 72 + 0.5);
    lf.lfWeight = f.bold() ? 700 : 400;
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfStrikeOut = f.strikeOut() ? 1 : 0;
    // The face name array holds 32 characters, the last of which must remain zero.
    const QString face = f.family().left(31);
    // Clears the name copied from base, so a shorter new name is terminated and no tail of the old
    // one remains.
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    for (int i = 0; i < face.size(); ++i)
        lf.lfFaceName[i] = char16_t(face[i].unicode());
    return lf;
}

} // namespace

PropertyGridDelegate::PropertyGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void PropertyGridDelegate::DrawSample(QPainter& painter, const QRect& rect, bool arrow,
                                      int32_t sample, const QColor& line, const QColor& background)
{
    GdiDeviceContext dc(painter);
    // QRect's right and bottom are the last pixels inside, while RECT's lie just outside. A width
    // of 60 from 0 gives right() 59 and needs 60 here.
    const RECT r{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    if (arrow)
        DrawLineArrowSample(dc, r, ToRef(line), ToRef(background), sample);
    else
        DrawLineStyleSample(dc, r, ToRef(line), ToRef(background), sample);
}

void PropertyGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const PropertyGridItem* item = ItemOf(index);
    // Column 1 holds the values. Names, and rows without an item, get the standard drawing.
    if (!item || index.column() != 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    switch (item->kind()) {
    case PropertyEditorKind::Color: {
        // The standard drawing comes first, as it lays down the cell and selection background that
        // would otherwise cover the swatch.
        QStyledItemDelegate::paint(painter, option, index);
        const COLORREF c = item->color() == CLR_NONE ? item->automaticColor() : item->color();
        const QRect swatch(r.left(), r.top(), r.height(), r.height());
        painter->fillRect(swatch, FromRef(c));
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        // Shows the channels as decimal red, green and blue, so 0x00FF8000 reads "0, 128, 255".
        painter->drawText(
            r.adjusted(r.height() + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("%1, %2, %3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
        return;
    }
    case PropertyEditorKind::LineStyle:
    case PropertyEditorKind::LineArrow: {
        QStyledItemDelegate::paint(painter, option, index);
        const bool arrow = item->kind() == PropertyEditorKind::LineArrow;
        const int32_t v = item->value().toInt();
        // The sample drawing shares the view's painter, so its state is saved and restored to
        // leave the following cells unaffected.
        painter->save();
        DrawSample(*painter, r, arrow,
                   arrow ? PropertyGridItem::ArrowSample(item->arrowSet(), v) : v,
                   option.palette.color(QPalette::Text), option.palette.color(QPalette::Base));
        painter->restore();
        return;
    }
    default:
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
}

QSize PropertyGridDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Adds at least six pixels to the font height, so a 16-pixel font gives rows of 22 or more.
    // Painting takes two pixels off each edge.
    s.setHeight(std::max(s.height(), option.fontMetrics.height() + 6));
    return s;
}

QWidget* PropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    PropertyGridItem* item = ItemOf(index);
    if (!item || index.column() != 1)
        return nullptr;
    // createEditor is const, but emitting commitData and reaching the non-const parent need a
    // mutable delegate.
    auto* self = const_cast<PropertyGridDelegate*>(this);
    // commitData makes the view call setModelData at once, without closing the editor. List
    // choices and colours therefore take effect before the cell loses focus.
    const auto commitNow = [self](QWidget* editor) { emit self->commitData(editor); };
    switch (item->kind()) {
    case PropertyEditorKind::Plain: {
        if (!item->allowEdit())
            return nullptr;
        // The type held by the value picks the editor. SetValue refuses a change of type, so a
        // property keeps its sort of editor.
        if (item->value().typeId() == QMetaType::Bool) {
            auto* box = new QComboBox(parent);
            // The cast relies on the view showing a PropertyGridModel directly, with no proxy
            // model between.
            const auto* model = static_cast<const PropertyGridModel*>(index.model());
            // True is row 0 and false row 1; setEditorData and setModelData count on this order.
            box->addItem(model->BoolText(true));
            box->addItem(model->BoolText(false));
            // activated comes from the user's choice only, so setCurrentIndex in setEditorData
            // does not trigger a commit.
            connect(box, &QComboBox::activated, box, [commitNow, box] { commitNow(box); });
            return box;
        }
        if (item->value().typeId() == QMetaType::Int) {
            auto* spin = new WholeNumberSpinBox(parent);
            if (item->hasSpin())
                spin->setRange(item->spinMin(), item->spinMax());
            else {
                // A Qt spin box starts with the range 0 to 99, which would clamp other values, so
                // a property without a range gets all integers and loses the arrows.
                spin->setRange(INT_MIN, INT_MAX);
                spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            }
            spin->setFrame(false);
            return spin;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    case PropertyEditorKind::Color:
        return new ColorCellEditor(parent, *item,
                                   [commitNow](ColorCellEditor* e) { commitNow(e); });
    case PropertyEditorKind::LineStyle:
    case PropertyEditorKind::LineArrow:
    case PropertyEditorKind::Combo:
    case PropertyEditorKind::Segment: {
        auto* box = new QComboBox(parent);
        // Leaves 40 pixels of the cell for the list's own parts, but never goes under 60: a
        // 200-pixel cell gives samples 160 wide, an 80-pixel cell 60.
        const QSize sampleSize(std::max(60, option.rect.width() - 40), 14);
        box->setIconSize(sampleSize);
        for (int i = 0; i < item->options().size(); ++i) {
            // Drawn lists have no text. The row number itself is the value, so rows must be added
            // in option order.
            if (item->kind() == PropertyEditorKind::LineStyle)
                box->addItem(SampleIcon(false, i, sampleSize, option.palette), QString());
            else if (item->kind() == PropertyEditorKind::LineArrow)
                box->addItem(SampleIcon(true, PropertyGridItem::ArrowSample(item->arrowSet(), i),
                                        sampleSize, option.palette),
                             QString());
            else
                box->addItem(item->options()[i]);
        }
        connect(box, &QComboBox::activated, box, [commitNow, box] { commitNow(box); });
        return box;
    }
    case PropertyEditorKind::Label: {
        auto* box = new CCheckComboBox(parent);
        for (const QString& o : item->options())
            box->addItem(o);
        // Ticked before the notification is installed, so the initial state is not taken for an
        // edit.
        for (const int32_t i : item->selected())
            box->SetCheck(i, true);
        auto* model =
            const_cast<PropertyGridModel*>(static_cast<const PropertyGridModel*>(index.model()));
        // The callback can outlast the box, so it holds a guarded pointer that turns null when the
        // box is destroyed.
        QPointer<CCheckComboBox> guard(box);
        box->setNotify([model, item, guard](int, int code) {
            if (code != CBN_SELENDOK || !guard)
                return;
            // The ticks become the selected set; only a changed text counts as an edit.
            const QString before = model->ValueText(*item);
            for (int i = 0; i < guard->count(); ++i)
                item->SetSelected(i, guard->GetCheck(i));
            if (model->ValueText(*item) != before)
                model->CommitEdit(item);
        });
        return box;
    }
    case PropertyEditorKind::EditDlg: {
        // A copy, so an open editor keeps the handler that was set when it was created.
        const auto handler = m_button;
        const uint32_t message = item->message();
        QPointer<QObject> owner(self->parent());
        // Posted: the dialog opens after the click or key has been handled. Keys typed before
        // it opens gather and are handed over together; after that they go to the dialog.
        auto typed = std::make_shared<QString>();
        auto posted = std::make_shared<bool>(false);
        const auto post = [handler, message, item, owner, typed, posted] {
            // One call is enough however many keys arrive first: typing "1" and "2" before the
            // timer fires calls the handler once with "12".
            if (std::exchange(*posted, true))
                return;
            // The owner is the timer's context, so nothing is called once it has been destroyed.
            QTimer::singleShot(0, owner.data(), [handler, message, item, owner, typed, posted] {
                *posted = false;
                // The gathered text is taken out and emptied in one step, so the next opening does
                // not receive it again.
                if (owner && handler)
                    handler(message, item, std::exchange(*typed, QString()));
            });
        };
        return new ButtonCellEditor(parent, item->value().toString(), post,
                                    [post, typed](const QString& text) {
                                        *typed += text;
                                        post();
                                    });
    }
    case PropertyEditorKind::Font: {
        auto* model =
            const_cast<PropertyGridModel*>(static_cast<const PropertyGridModel*>(index.model()));
        QPointer<QObject> owner(self->parent());
        const LOGFONTW current = item->font();
        return new ButtonCellEditor(parent, model->ValueText(*item), [model, item, owner, current] {
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, QFontFromLogFont(current), nullptr,
                                                      QString(), QFontDialog::ScalableFonts);
            // The dialog runs its own event loop, during which the grid may be destroyed; the
            // owner is therefore tested again before the item and model are touched. Cancel leaves
            // the font alone.
            if (ok && owner) {
                item->SetFont(LogFontFromQFont(chosen, current));
                model->CommitEdit(item);
            }
        });
    }
    case PropertyEditorKind::Group:
        return nullptr;
    }
    return nullptr;
}

void PropertyGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const PropertyGridItem* item = ItemOf(index);
    if (!item)
        return;
    if (auto* check = dynamic_cast<CCheckComboBox*>(editor)) {
        // Sets every row both ways, so ticks the item no longer has are removed as well.
        for (int i = 0; i < check->count(); ++i)
            check->SetCheck(i, item->selected().count(i) != 0);
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        int current = 0;
        if (item->value().typeId() == QMetaType::Bool)
            current = item->value().toBool() ? 0 : 1;
        else if (item->kind() == PropertyEditorKind::LineStyle ||
                 item->kind() == PropertyEditorKind::LineArrow)
            current = item->value().toInt();
        else
            current = item->GetOptionIndex();
        box->setCurrentIndex(current);
        return;
    }
    if (auto* spin = dynamic_cast<WholeNumberSpinBox*>(editor)) {
        spin->setValue(item->value().toInt());
        return;
    }
    if (auto* button = dynamic_cast<ButtonCellEditor*>(editor)) {
        button->SetText(item->kind() == PropertyEditorKind::Font
                            ? static_cast<const PropertyGridModel*>(index.model())->ValueText(*item)
                            : item->value().toString());
        return;
    }
    // This editor took its colour when it was created and changes it only through the popup.
    if (dynamic_cast<ColorCellEditor*>(editor))
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void PropertyGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const
{
    PropertyGridItem* item = ItemOf(index);
    if (!item)
        return;
    if (dynamic_cast<CCheckComboBox*>(editor) || dynamic_cast<ButtonCellEditor*>(editor))
        return; // committed as they happen
    if (auto* colour = dynamic_cast<ColorCellEditor*>(editor)) {
        // An unchanged colour is not sent, so closing the editor without a choice is not an edit.
        if (colour->colour() != item->color())
            model->setData(index, uint(colour->colour()), Qt::EditRole);
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const int chosen = box->currentIndex();
        if (item->value().typeId() == QMetaType::Bool) {
            const bool v = chosen == 0;
            if (v != item->value().toBool())
                model->setData(index, v, Qt::EditRole);
            return;
        }
        // Set around setData only, so that code reacting to the edit can ask for the chosen row,
        // and put back to -1 afterwards.
        item->SetDropSelection(chosen);
        QVariant v;
        if (item->kind() == PropertyEditorKind::LineStyle ||
            item->kind() == PropertyEditorKind::LineArrow)
            v = int(chosen);
        else
            v = chosen >= 0 && chosen < item->options().size() ? item->options()[chosen]
                                                               : QString();
        const bool segment = item->kind() == PropertyEditorKind::Segment;
        // Segment entries are sent even when the same text is chosen again; other lists report
        // only a real change.
        if (segment || v != item->value())
            model->setData(index, v, Qt::EditRole);
        item->SetDropSelection(-1);
        return;
    }
    if (auto* spin = dynamic_cast<WholeNumberSpinBox*>(editor)) {
        // A refused number ("120,5", "1e2") leaves the row as it was, with a word.
        if (!spin->CommitTypedText())
            return;
        // A view also commits when an editor merely closes, so an equal number is dropped here.
        if (spin->value() != item->value().toInt())
            model->setData(index, int(spin->value()), Qt::EditRole);
        return;
    }
    // What remains is the standard editor of plain texts.
    QStyledItemDelegate::setModelData(editor, model, index);
}

void PropertyGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
