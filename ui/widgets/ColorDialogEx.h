// The colour dialog: a standard page with the colour hexagon and a custom page with
// hue/saturation/luminance and red/green/blue, the new and the current colour, and a picker
// that takes a colour from the screen. Its fixed English texts are localised.
#pragma once

#include "platform/win/ColorRef.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The standard page's colour hexagon and grey row.
class CColorHexagon : public QWidget {
public:
    explicit CColorHexagon(QWidget* parent = nullptr);
    void setSelected(COLORREF colour);
    void setPicked(std::function<void(COLORREF)> picked) { m_picked = std::move(picked); }
    std::optional<COLORREF> ColorAt(const QPoint& pos) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointF cellCentre(int q, int r) const;
    QRectF greyRect(int index) const;
    qreal m_radius;
    COLORREF m_selected = CLR_NONE;
    std::function<void(COLORREF)> m_picked;
};

// The custom page: spectrum, luminance bar and six number fields.
class CMFCCustomColorsPropertyPageEx : public QWidget {
public:
    explicit CMFCCustomColorsPropertyPageEx(QWidget* parent = nullptr);
    void setColor(COLORREF colour);
    COLORREF color() const { return m_colour; }
    void setChanged(std::function<void(COLORREF)> changed) { m_changed = std::move(changed); }
    // Localises the page's statics by the custom-page table, in every language.
    void LocalizeStatics();

private:
    void fromHsl();
    void fromRgb();
    void show(COLORREF colour, bool keepHsl);

    COLORREF m_colour = 0;
    bool m_updating = false;
    QWidget* m_spectrum = nullptr;
    QWidget* m_luminance = nullptr;
    QSpinBox* m_hue = nullptr;
    QSpinBox* m_sat = nullptr;
    QSpinBox* m_lum = nullptr;
    QSpinBox* m_red = nullptr;
    QSpinBox* m_green = nullptr;
    QSpinBox* m_blue = nullptr;
    std::function<void(COLORREF)> m_changed;
    friend class SpectrumWidget;
    friend class LuminanceWidget;
};

class CMFCColorDialogEx : public QDialog {
public:
    explicit CMFCColorDialogEx(COLORREF current, QWidget* parent = nullptr);

    COLORREF GetColor() const { return m_new; }
    void SetNewColor(COLORREF colour);
    COLORREF currentColor() const { return m_current; }

    QTabWidget* sheet() const { return m_sheet; }
    CColorHexagon* hexagon() const { return m_hexagon; }
    CMFCCustomColorsPropertyPageEx* customPage() const { return m_custom; }
    QPushButton* pickerButton() const { return m_picker; }

    int exec() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void localize();
    void startPicking();
    void stopPicking();

    COLORREF m_current;
    COLORREF m_new;
    QTabWidget* m_sheet = nullptr;
    CColorHexagon* m_hexagon = nullptr;
    CMFCCustomColorsPropertyPageEx* m_custom = nullptr;
    QWidget* m_newSwatch = nullptr;
    QWidget* m_currentSwatch = nullptr;
    QPushButton* m_picker = nullptr;
    QLabel* m_standardColors = nullptr;
    bool m_picking = false;
};

// Localises the statics (control id 0xFFFF) of a window by a table (see ColorTables.h).
struct StaticTextKey;
void LocalizeStaticControls(QWidget* window, const std::vector<StaticTextKey>& table);
