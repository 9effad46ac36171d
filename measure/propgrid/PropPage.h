// CPropPage: the last page of the measurement options, a property grid of the default style
// every new shape takes (per kind), with the kinds' name prefixes and a Defaults button.
#pragma once

#include "measure/props/DefaultStyleRows.h"

#include <QWidget>

#include <vector>

class PropertyGridItem;
class PropertyGridModel;
class QPushButton;
class QTreeView;

class CPropPage : public QWidget {
public:
    explicit CPropPage(QWidget* parent = nullptr);
    ~CPropPage() override;

    QTreeView* grid() const { return m_view; }
    PropertyGridModel* model() const { return m_model; }
    QPushButton* defaultsButton() const { return m_defaults; }
    bool modified() const { return m_modified; }

    // The grid's values, in group and row order.
    StyleRowValues Values() const;
    // Shows the values (Defaults, or after opening).
    void ShowValues(const StyleRowValues& values);
    // The store's built-in values; nothing is stored until the sheet applies.
    void OnDefaults();
    // Stores every group, or none when a prefix is refused (message shown, page stays open).
    bool OnApply();

private:
    std::vector<StyleRowGroup> m_groups;
    QTreeView* m_view;
    PropertyGridModel* m_model;
    QPushButton* m_defaults;
    bool m_modified = false;
    bool m_filling = false;
};
