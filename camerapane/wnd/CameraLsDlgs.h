// CCameraLsDlg and CCameraLsUvcDlg: the mains frequency of the illumination, so that the
// camera avoids flicker: AC 50 Hz, AC 60 Hz or DC. The first serves SDK cameras, the second
// network cameras and video devices.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>
#include <optional>

class QRadioButton;

// The three choices in the order of the panels' buttons.
enum class MainsChoice { Ac50, Ac60, Dc, None };

// A path's value and the choice it stands for; each path numbers the choices its own way.
enum class MainsPath { Sdk, Network, Fbs, His, Device };
MainsChoice MainsChoiceOf(MainsPath path, int32_t value);
int32_t MainsValueOf(MainsPath path, MainsChoice choice);

class CCameraMainsDlg : public CCameraBaseDlg {
public:
    QRadioButton* button(MainsChoice choice) const { return m_buttons[size_t(choice)]; }
    // The checked choice (None when no button is checked).
    MainsChoice checked() const;
    // The panel that shows exposure; told to re-read it after a change.
    WindowHandle exposurePanel;

protected:
    CCameraMainsDlg(const CameraStateRefs& state, int height, QWidget* parent);
    void Check(MainsChoice choice);
    void EnableButtons(bool on);
    virtual void OnChoice(MainsChoice choice) = 0;

private:
    std::array<QRadioButton*, 3> m_buttons{};
};

class CCameraLsDlg : public CCameraMainsDlg {
public:
    explicit CCameraLsDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    // The note takes as many lines as the pane's width makes of it, and the panel grows with it.
    void Relayout() override;

private:
    void FitDescription();
    void OnChoice(MainsChoice choice) override;
    // The trigger layouts carry exposure in their trigger panel.
    WindowHandle ExposureTarget() const;
};

class CCameraLsUvcDlg : public CCameraMainsDlg {
public:
    explicit CCameraLsUvcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;

private:
    void OnChoice(MainsChoice choice) override;
    // The device's present choice, or nothing when it cannot be read.
    std::optional<MainsChoice> ReadDevice() const;
    bool networkEnabled() const;
    // Network cameras show exposure in the SDK cameras' panel, video devices in their own.
    WindowHandle ExposureTarget() const;
    uint32_t vendorFlags() const { return *state().vendorFlags; }
};
