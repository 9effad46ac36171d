// CTriggerSheet: the modal sheet of triggered capture on the live camera: where triggered frames
// go (options page), the exposure/gain/delay plan (sequencer page), the camera's IO lines and
// its advanced signal and UART settings. Every page writes its settings when applied; the
// camera pages read the camera when first shown.
#pragma once

#include "video/SequencerPlan.h"
#include "view/wnd/CaptureNamingBox.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CameraControl;
class QDialogButtonBox;
class QTabWidget;
class RegistryProfile;

// What the live window and the program hand the sheet.
struct TriggerSheetContext {
    CameraControl* camera = nullptr;
    int32_t ioCount = 0; // IO lines of the model (0: no IO page)
    int32_t* sequencerMode = nullptr;
    SequencerPlan* sequencerList = nullptr;
    uint8_t* uartEnable = nullptr;
    uint8_t* uartLinemode = nullptr;
    uint8_t* uartBaudrate = nullptr;
    int32_t captureFormat = 0; // 0 RGB24, 1 RAW, 2 RGB48
    bool astro = false;
    QString modelName; // the profile value of the model's current plan
    bool sequencerSupported = false;
    bool globalResetSupported = false;
    bool ioControl47Supported = false;
    int32_t videoHeight = 0;
    RegistryProfile* profile = nullptr;

    // Options page: the offered file types, the current naming and where Apply hands it.
    QStringList formats;
    TriggerNaming naming;
    QString target;        // the observation target of the astronomy sub-folders
    QString captureFolder; // below which a relative folder lies
    std::function<QString(int32_t style, uint32_t number)> stem;
    std::function<void(const TriggerNaming& naming, bool extensionToo)> storeNaming;
    std::function<void(uint32_t steps)> setSequenceProgress;
    // The trigger panel re-reads its controls after the software-trigger switch changed.
    std::function<void()> triggerMixChanged;
    // The SDK's UART calls (null when the library offers none).
    std::function<int32_t(const uint8_t* data, uint32_t length)> writeUart;
    std::function<int32_t(uint8_t* data, uint32_t length)> readUart;
    // The exposure and gain dialogs (tests replace them): true with a value on OK.
    std::function<bool(uint32_t min, uint32_t max, uint32_t current, uint32_t& out)> askExposure;
    std::function<bool(uint16_t min, uint16_t max, uint16_t current, uint16_t& out)> askGain;
    std::function<bool(uint32_t& milliseconds)> askDelay;
    std::function<bool(const QString& current, const std::vector<QString>& taken, QString& out)>
        askName;
};

// A page: built on first show, applied when it has been shown.
class CTriggerPage : public QWidget {
public:
    explicit CTriggerPage(QWidget* parent = nullptr) : QWidget(parent) {}
    virtual void OnInitDialog() {}
    // False keeps the sheet open (the page said why).
    virtual bool OnApply() { return true; }
    bool initialised = false;
};

class CTriggerSheet : public QDialog {
public:
    CTriggerSheet(TriggerSheetContext context, QWidget* parent = nullptr);

    int pageCount() const;
    CTriggerPage* page(int index) const;
    // The page of a class ("CSequencePage", "CSequencerPage", "CIoControlPage",
    // "CIoAdvancedPage"), or null when the sheet has none.
    CTriggerPage* pageOf(const char* className) const;
    int activePage() const;
    void setActivePage(int index);
    // Applies every shown page in order; false (and that page active) when one refuses.
    bool ApplyPages();
    void accept() override;

    TriggerSheetContext& context() { return m_context; }

private:
    void ShowPage(int index);

    TriggerSheetContext m_context;
    QTabWidget* m_tabs;
    std::vector<CTriggerPage*> m_pages;
    QDialogButtonBox* m_buttons;
};

// The start page of the sheet from IoControl\Page: below 0 gives 0, 2 and more give 1.
int TriggerSheetStartPage(int32_t stored);
