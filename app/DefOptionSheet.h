// CDefOptionSheet: the measurement options, five pages behind a list of their captions:
// general, length unit, angle unit, measurement list and the default object properties.
#pragma once

#include <QDialog>

#include <array>

class CAunitPage;
class CGeneralPage;
class CMeasureListPage;
class CPropPage;
class CUnitPage;
class QListWidget;
class QPushButton;
class QStackedWidget;

enum class MeasureOptionsPage { General, LengthUnit, AngleUnit, MeasureList, Objects };

class CDefOptionSheet : public QDialog {
public:
    CDefOptionSheet(MeasureOptionsPage page, QWidget* parent = nullptr);

    CGeneralPage* generalPage() const { return m_general; }
    CUnitPage* unitPage() const { return m_unit; }
    CAunitPage* angleUnitPage() const { return m_angle; }
    CMeasureListPage* listPage() const { return m_list; }
    CPropPage* objectPage() const { return m_objects; }
    QListWidget* navigation() const { return m_nav; }
    QPushButton* applyButton() const { return m_apply; }

    void SetActivePage(MeasureOptionsPage page);
    // Applies every page that has been shown; false (and that page comes forward) when one
    // refuses its input.
    bool OnApply();
    void accept() override;

private:
    QListWidget* m_nav;
    QStackedWidget* m_stack;
    CGeneralPage* m_general;
    CUnitPage* m_unit;
    CAunitPage* m_angle;
    CMeasureListPage* m_list;
    CPropPage* m_objects;
    QPushButton* m_apply;
    std::array<bool, 5> m_shown{};
};

// Runs the sheet modally on the page; after OK every measurement view repaints.
void ShowMeasureOptions(QWidget* owner, MeasureOptionsPage page);
