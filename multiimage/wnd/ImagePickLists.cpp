// The shared two-list image selection.
#include "multiimage/wnd/ImagePickLists.h"

#include "multiimage/fusion/FusionRules.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Copies images from a list of available ones to a list of chosen ones and tells the owner through
// a callback. Rows and vectors run in parallel: row i on the left is m_sources[i], row i on the
// right is m_chosen[i], so a widget and its vector must change together. add() lets ChoosePicks()
// decide what is accepted, and the available list keeps its entries. CandidateOf() supplies the
// data for that decision: a missing image counts as 0 by 0, and the height loses its sign, since a
// top-down bitmap stores it as negative.
PickCandidate CandidateOf(const PickImage& p)
{
    if (!p.image)
        return {nullptr, 0, 0};
    return {p.image, int(p.image->header.biWidth), std::abs(int(p.image->header.biHeight))};
}

} // namespace

ImagePickLists::ImagePickLists(std::vector<PickImage> sources, Rules rules, QWidget* parent)
    : QWidget(parent), m_rules(std::move(rules))
{
    // Unnamed images are dropped before the list is filled; skipping them later would shift the
    // rows against m_sources, and add() would pick the wrong image.
    for (PickImage& p : sources)
        if (!p.name.isEmpty())
            m_sources.push_back(std::move(p));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_available = new QListWidget(this);
    m_chosenList = new QListWidget(this);
    for (QListWidget* list : {m_available, m_chosenList})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetControlId(m_available, m_rules.ids[0]);
    SetControlId(m_chosenList, m_rules.ids[1]);
    for (const PickImage& p : m_sources)
        m_available->addItem(p.name);
    m_add = new QPushButton(QStringLiteral("Add>>"), this);
    m_addAll = new QPushButton(QStringLiteral("Add all>>"), this);
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    SetControlId(m_add, m_rules.ids[2]);
    SetControlId(m_addAll, m_rules.ids[3]);
    SetControlId(m_remove, m_rules.ids[4]);
    SetControlId(m_clear, m_rules.ids[5]);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_clear})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addWidget(new QLabel(m_rules.availableLabel, this), 0, 0);
    grid->addWidget(new QLabel(m_rules.chosenLabel, this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_chosenList, 1, 2);
    connect(m_add, &QPushButton::clicked, this, [this] { add(false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { add(true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clear(); });
    connect(m_available, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_chosenList, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // The second entry starts selected, so Add>> works at once; a lone entry stays unselected.
    if (m_available->count() > 1)
        m_available->item(1)->setSelected(true);
    updateButtons();
}

void ImagePickLists::add(bool all)
{
    std::vector<int> rows;
    for (int i = 0; i < m_available->count(); ++i)
        if (all || m_available->item(i)->isSelected())
            rows.push_back(i);
    std::vector<PickCandidate> chosen, candidates;
    for (const PickImage& p : m_chosen)
        chosen.push_back(CandidateOf(p));
    for (int row : rows)
        candidates.push_back(CandidateOf(m_sources[size_t(row)]));
    const PickOutcome outcome = ChoosePicks(chosen, candidates, m_rules.dedupe, m_rules.sameSize);
    // The outcome's numbers index candidates, which runs parallel to rows, so they go through rows
    // to reach a source: with rows {0, 3}, k = 1 means m_sources[3].
    for (int k : outcome.added) {
        const PickImage& p = m_sources[size_t(rows[size_t(k)])];
        m_chosen.push_back(p);
        m_chosenList->addItem(p.name);
    }
    m_available->clearSelection();
    updateButtons();
    if (m_changed)
        m_changed();
    // A negative stoppedAt means that no image stopped the run. The accepted images are already
    // listed and reported, so the owner is up to date when the message appears.
    if (outcome.stoppedAt >= 0) {
        const QString name = m_sources[size_t(rows[size_t(outcome.stoppedAt)])].name;
        const QString text = i18n_string(m_rules.sizeMessageKey).arg(name);
        // Add all>> says it without an icon, Add>> with the information icon.
        ShowDialogMessage(this, all ? MsgIcon::None : MsgIcon::Information, text);
    }
}

void ImagePickLists::removeSelected()
{
    // Runs from the end because a removal moves the later rows up: going forward, removing row 1
    // would put row 2 in its place and the loop would skip it. takeItem() gives up ownership,
    // hence the delete.
    for (int i = m_chosenList->count() - 1; i >= 0; --i)
        if (m_chosenList->item(i)->isSelected()) {
            delete m_chosenList->takeItem(i);
            m_chosen.erase(m_chosen.begin() + i);
        }
    updateButtons();
    if (m_changed)
        m_changed();
}

void ImagePickLists::clear()
{
    m_chosenList->clear();
    m_chosen.clear();
    updateButtons();
    if (m_changed)
        m_changed();
}

// Derives the button states from the two list widgets, so it has to run after a change of their
// rows or selection.
void ImagePickLists::updateButtons()
{
    m_add->setEnabled(!m_available->selectedItems().isEmpty());
    m_addAll->setEnabled(m_available->count() > 0);
    m_remove->setEnabled(!m_chosenList->selectedItems().isEmpty());
    m_clear->setEnabled(m_chosenList->count() > 0);
}
