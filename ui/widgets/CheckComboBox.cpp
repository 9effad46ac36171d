// Check boxes in a combo box's drop-down list.
#include "ui/widgets/CheckComboBox.h"

#include "platform/win/ScreenDpi.h"
#include "ui/ControlGeometry.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ThemedControls.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace {

// Keeps a check state for items of the drop-down list in the item model itself, under a role of
// its own. SetCheck and GetCheck write and read that role, and the delegate reads it again when it
// paints a row, so no second copy can get out of step. A mouse press on the list reaches
// eventFilter, which flips the state, repaints the row and then tells the owner. The combo's
// current index carries no meaning here, and paintEvent leaves the closed face empty.
constexpr int CheckRole = Qt::UserRole + 1;

QSize GlyphSize(const QWidget* w)
{
    if (ActiveManagerDrawsWithThemes())
        return QSize(w->style()->pixelMetric(QStyle::PM_IndicatorWidth),
                     w->style()->pixelMetric(QStyle::PM_IndicatorHeight));
    return DefaultGlyphSize();
}

class CheckItemDelegate : public QStyledItemDelegate {
public:
    explicit CheckItemDelegate(CCheckComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo)
    {
    }

    // Clears the whole row first, then lays the highlight under the text only, so the glyph keeps
    // the plain background. A row under the mouse is painted like a selected one.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QRect item = option.rect;
        const QRect glyph = CheckComboGlyphRect(item, GlyphSize(m_combo));
        const QRect text = CheckComboTextRect(item, glyph);
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        const QPalette& pal = option.palette;
        p->fillRect(item, pal.color(QPalette::Base));
        // An item that was never given a state has no data here; toInt() then yields 0 and the box
        // is drawn unchecked.
        DrawCheckGlyph(*p, glyph, false, index.data(CheckRole).toInt() != 0, true, m_combo);
        p->fillRect(text, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p->setFont(option.font);
        const QString label =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        if (selected && (option.state & QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.rect = text;
            focus.palette = pal;
            m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, m_combo);
        }
    }

    // The width still comes from the base class; only the height is replaced.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_combo->CalcListItemHeight());
        return s;
    }

private:
    CCheckComboBox* m_combo;
};

} // namespace

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new CheckItemDelegate(this));
    // An item view receives its mouse events on the viewport, so a filter on the view itself would
    // miss them. The filter belongs to this viewport: replacing the view would leave the new one
    // without it.
    view()->viewport()->installEventFilter(this);
    setCurrentIndex(-1);
}

int CCheckComboBox::SetCheck(int index, bool checked)
{
    if (index < 0 || index >= count())
        return -1;
    setItemData(index, checked ? 1 : 0, CheckRole);
    update();
    return 0;
}

bool CCheckComboBox::GetCheck(int index) const
{
    // An index out of range gives an invalid QVariant, which reads as 0, so the answer is false.
    return itemData(index, CheckRole).toInt() != 0;
}

void CCheckComboBox::setNotify(std::function<void(int, int)> notify)
{
    m_notify = std::move(notify);
}

int CCheckComboBox::CalcListItemHeight() const
{
    const QFontMetrics fm(font());
    // QFontMetrics::height() leaves out the leading, so it is added: 15 + 1 and a gap of 2 give
    // 18.
    return fm.height() + fm.leading() + ScaleDpiX(2);
}

void CCheckComboBox::hidePopup()
{
    QComboBox::hidePopup();
    setCurrentIndex(-1); // no selection ever shows on the closed face
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex index = view()->indexAt(pos);
            if (mouse->button() == Qt::LeftButton && index.isValid() &&
                view()->visualRect(index).contains(pos)) {
                SetCheck(index.row(), !GetCheck(index.row()));
                view()->viewport()->update(view()->visualRect(index));
                // Runs after the new state is stored, so an owner that calls GetCheck from the
                // callback sees the toggled value.
                if (m_notify) {
                    m_notify(ControlId(this), CBN_SELCHANGE);
                    m_notify(ControlId(this), CBN_SELENDOK);
                }
            }
            // Presses of other buttons or beside the items are swallowed too; they change nothing.
            return true;
        }
        // Releasing the button would close the list: several items can be toggled in a row.
        if (event->type() == QEvent::MouseButtonRelease)
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void CCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Text and icon are emptied even if an item is current; the style still draws frame and arrow.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
