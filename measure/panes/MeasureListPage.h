// CMeasureListPage: the statistic rows, the order and visibility of the list columns, the
// customisation dialogs and the measurement table's import and export.
#pragma once

#include "measure/table/MeasureListLayout.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;

// The six statistic switches in the order count, mean, deviation, maximum, minimum, sample
// deviation.
using StatisticSwitches = std::array<bool, 6>;
StatisticSwitches CurrentStatisticSwitches();
// Stores the switches; each one that changed is written at once. True when any changed (the
// statistic rows are then refreshed).
bool ApplyStatisticSwitches(const StatisticSwitches& on);

class CMeasureListPage : public QWidget {
public:
    explicit CMeasureListPage(QWidget* parent = nullptr);

    QListWidget* columns() const { return m_columns; }
    QCheckBox* statistic(int i) const { return m_stats[size_t(i)]; }
    QPushButton* button(int id) const;
    const MeasureListLayout& workingLayout() const { return m_layout; }

    void OnUp();
    void OnDown();
    void OnDefault();
    void OnImport();
    void OnExport();
    // Opens a customisation dialog: 1111 types, 1095 columns, 1636 rows, 1093 Lua objects.
    void OnCustom(int id);
    bool OnApply();
    // Imports a bundle file (what Import... does after its file dialog); false with the message
    // shown when the file does not read.
    bool ImportFile(const QString& path);

private:
    void Refill(int select);
    void TakeChecks();
    void UpdateButtons();

    MeasureListLayout m_layout;
    std::array<QCheckBox*, 6> m_stats{};
    QListWidget* m_columns;
    std::vector<QPushButton*> m_buttons;
};
