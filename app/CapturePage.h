// CCapturePage: how captures are saved (DPI, single-channel files of monochrome cameras, RGB48)
// and what goes into them (measurements, grids, the video marker and watermark).
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

struct CapturePageHooks {
    // Shows a message about a refused value (the page stays open).
    std::function<void(const QString& text)> refuse;
    // Tells the program that the capture preferences changed.
    std::function<void()> applied;
};

class CCapturePage : public CPreferencesPage {
public:
    CCapturePage(const PreferencesContext& context, CapturePageHooks hooks,
                 QWidget* parent = nullptr);
    bool OnApply() override;

    QLineEdit* dpiEdit() const { return m_dpi; }
    QComboBox* measurementList() const { return m_measurement; }
    QCheckBox* markerCheck() const { return m_marker; }
    QCheckBox* gridCheck() const { return m_grid; }
    QCheckBox* focusNewCheck() const { return m_focusNew; }
    QCheckBox* monoCheck() const { return m_mono; }
    QCheckBox* rgb48Check() const { return m_rgb48; }

private:
    const RegistryProfile* m_profile;
    bool m_astro;
    CapturePageHooks m_hooks;
    QLineEdit* m_dpi;
    QComboBox* m_measurement;
    QCheckBox* m_marker;
    QCheckBox* m_grid;
    QCheckBox* m_focusNew;
    QCheckBox* m_mono;
    QCheckBox* m_rgb48;
};

// Puts the page into the preferences sheet under its class name.
void RegisterCapturePage(CapturePageHooks hooks);
