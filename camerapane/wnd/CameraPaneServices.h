// What the pane's panels ask of the program around them: profile values, the main frame, the
// live window and message boxes. Each has a working default through the one camera pane; tests
// replace them.
#pragma once

#include "platform/win/MessageBoxFlags.h"
#include "platform/win/WindowMessage.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class RegistryProfile;
struct SequencerStep;

struct CameraPaneServices {
    // The program's profile, or null.
    std::function<RegistryProfile*()> profile;
    std::function<int32_t(const QString& section, const QString& key, int32_t def)> profileInt;
    std::function<void(const QString& section, const QString& key, int32_t value)> writeProfileInt;
    std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)> postToMainFrame;
    // A menu command of the main frame (capture image, start or stop recording).
    std::function<void(uint32_t command)> sendCommand;
    // The message box: text, MsgBox flags, owner; returns the answer.
    std::function<int(const QString& text, uint32_t flags, QWidget* owner)> messageBox;
    // The save-file dialog with an overwrite prompt: filter ("text|pattern|...||"), default
    // suffix without the dot; the chosen path, empty when the user cancelled.
    std::function<QString(QWidget* owner, const QString& filter, const QString& defaultSuffix)>
        saveFileName;
    // The open-file dialog for an existing file (same filter form); the chosen path, empty
    // when the user cancelled.
    std::function<QString(QWidget* owner, const QString& filter, const QString& defaultSuffix)>
        openFileName;
    // The trigger panel's run state and the live window's trigger sub-mode (0: none).
    std::function<int32_t()> triggerRunState;
    std::function<int32_t()> triggerSubMode;
    // The trigger panel's view of the live window: who runs the current plan (0 nobody,
    // 1 the panel, 2 the camera's sequencer) and its steps; whether the camera has a
    // sequencer; a Sequence of target frames starts (the window's counters restart); the
    // trigger sheet (false without a live window).
    std::function<int32_t()> sequencerMode;
    std::function<std::vector<SequencerStep>()> sequencerSteps;
    std::function<bool()> sequencerSupported;
    std::function<void(uint32_t target)> startTriggerSequence;
    std::function<bool()> openTriggerSheet;
    // The live window's exposure countdown (tenths of a second, kind 1 video, 2 trigger,
    // 3 plan delay; 0 tenths clears it).
    std::function<void(uint32_t tenths, int32_t kind)> exposureProgress;
    // The live window turns the camera image (angle 0, 90, 180, 270); force applies it even
    // when the camera already has it.
    std::function<void(int32_t angle, bool force)> setLiveRotation;
    // The live window bins the camera image (the BINNING value: factor in the low four bits,
    // 0x80 averaged); force applies it even when the camera already has it.
    std::function<void(int32_t value, bool force)> setLiveBinning;
    // The live window's ROI: apply (true: the box drawn on the live view becomes the camera's
    // ROI, a box too small is refused there with a message) or clear (back to the whole
    // picture); false without a live window.
    std::function<bool(bool apply)> setLiveRoi;
    // A rectangle in preview pixels (right and bottom exclusive) made the camera's ROI by the
    // live window; false without one.
    std::function<bool(int32_t left, int32_t top, int32_t right, int32_t bottom)> applyLiveRoi;
    // The box drawn on the live view in live-image pixels (the binning undone: divide by bin)
    // with what the numeric ROI dialog needs; false without a live window.
    struct LiveRoiBox {
        double left = 0, top = 0, right = 0, bottom = 0; // unbinned pixels as displayed
        int32_t bin = 1;
        int32_t imageWidth = 0, imageHeight = 0; // the live image size
        int32_t limitWidth = 0, limitHeight = 0; // the displayed picture, unbinned
        bool drawn = false;                      // the view shows a box and the source takes an ROI
        bool regionApplied = false;              // a region is in force: the image is that region
    };
    std::function<bool(LiveRoiBox& box)> liveRoiBox;
    // Draws the box on the live view (unbinned pixels as displayed) and repaints it.
    std::function<void(double left, double top, double right, double bottom)> setLiveRoiBox;
    // The live view shows the camera's autofocus zone for a while (nothing without a live
    // window).
    std::function<void()> showFocusZone;
    // A preset was applied: the pane reloads its panels.
    std::function<void(bool factory)> parametersReloaded;
    // An SDK camera went back to its factory settings (preview size, no ROI, no binning, no
    // rotation): the live window drops its selection and re-reads its picture.
    std::function<void()> factoryDefaultsApplied;
    // The live window's video and still sizes (zero when unknown); false without a live
    // window.
    std::function<bool(int32_t& videoWidth, int32_t& videoHeight, int32_t& stillWidth,
                       int32_t& stillHeight)>
        liveSizes;
};

// The services in force; defaults are installed on first use.
CameraPaneServices& PaneServices();
