// Colour mode, conversion gain, bit depth and pixel format panels.
#include "camerapane/wnd/CameraFormatDlgs.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageBoxFlags.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QRadioButton>

namespace {

// Radio button clicks become camera writes, and the camera's answers come back as checked buttons.
// In each panel Refresh decides from the camera kind, and in most panels from the model flag word,
// which buttons are enabled, then reads the current setting. The click handlers test the camera
// again before they write, so they do not rely on a button having been disabled. After a depth the
// camera took, or a pixel format write, FormatDependants passes the news on to the windows whose
// settings depend on the sample format.
constexpr uint32_t OptionConversionGain = 25;

constexpr uint32_t MsgReloadForFormat = 1130;
constexpr uint32_t MsgChromeChanged = 1128;

// The shift is done on the full 64-bit word, which bits 33 and 35 need; a 32-bit flag word would
// lose them.
bool Bit(uint64_t flags, int bit)
{
    return (flags >> bit) & 1u;
}

QRadioButton* Radio(CCameraBaseDlg*, const char* text)
{
    return new QRadioButton(QString::fromLatin1(text));
}

} // namespace

// The first match wins, so the order of the tests is the rule: a word with bits 12 and 14 set
// gives 10, not 14. With none of the four bits set the answer is 16.
int ModelDeepBitDepth(uint64_t flags)
{
    if (Bit(flags, 12))
        return 10;
    if (Bit(flags, 13) || Bit(flags, 33))
        return 12;
    if (Bit(flags, 14))
        return 14;
    return 16;
}

std::array<int32_t, 5> ModelPixelFormatCodes(uint64_t flags)
{
    // raw16 doubles as the "not found yet" mark. Once a code is stored the later pairs are
    // skipped, so bits 12 and 14 together give 1, not 3.
    int32_t raw16 = -1;
    for (auto [bit, code] : {std::pair{12, 1}, {13, 2}, {14, 3}, {15, 4}, {33, 10}})
        if (raw16 < 0 && Bit(flags, bit))
            raw16 = code;
    // The places in this array are the button indexes of the pixel format panel, so both orders
    // must change together.
    return {Bit(flags, 31) ? 0 : -1, raw16, Bit(flags, 27) ? 5 : -1, Bit(flags, 28) ? 6 : -1,
            Bit(flags, 30) ? 8 : -1};
}

void FormatDependants::Notify() const
{
    // These messages are queued and handled later, while the callback below runs before Notify
    // returns. Empty handles are skipped, so a panel that does not exist needs no special case.
    for (WindowHandle h : refreshed)
        if (h)
            PostMessage(h, MsgRefreshForFormat, 0, 0);
    if (frameRate)
        PostMessage(frameRate, MsgReloadForFormat, 0, 0);
    if (rebuildCaptureFormats)
        rebuildCaptureFormats();
}

// ---- colour mode ----

CCameraModeDlg::CCameraModeDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 37);
    m_colour = AddControl(Radio(this, "Color"), 1016, 14, 12, 70, 12);
    m_grey = AddControl(Radio(this, "Gray"), 1018, 96, 12, 70, 12);
    // The handlers hang on clicked, which setChecked does not emit, so showing a state read from
    // the camera does not write it back.
    connect(m_colour, &QRadioButton::clicked, this, [this] { OnMode(0); });
    connect(m_grey, &QRadioButton::clicked, this, [this] { OnMode(1); });
}

void CCameraModeDlg::ShowGrey(bool grey)
{
    (grey ? m_grey : m_colour)->setChecked(true);
}

void CCameraModeDlg::Refresh()
{
    const bool colourCamera = camera() && colorMode() == 1;
    const bool video = kind() == CameraKind::DirectShow && camera();
    EnableWindowThemed(m_colour, colourCamera || video);
    EnableWindowThemed(m_grey, colourCamera || video);
    // Stays 0, colour, if get_Chrome stores nothing. A camera that is neither a DirectShow device
    // nor in colour mode 1 is not asked and counts as grey.
    int32_t grey = 0;
    if (camera()) {
        if (colorMode() == 1 || video)
            camera()->get_Chrome(&grey);
        else
            grey = 1;
    }
    if (kind() != CameraKind::None)
        ShowGrey(grey != 0);
}

void CCameraModeDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // Only the checked button is brought up to date here; which buttons are enabled is left to
    // Refresh.
    if (kind() == CameraKind::DirectShow && camera() && (bits & CameraStateFlags::VideoResized)) {
        int32_t grey = 0;
        camera()->get_Chrome(&grey);
        ShowGrey(grey != 0);
    }
}

void CCameraModeDlg::OnMode(int32_t grey)
{
    if (!camera())
        return;
    if (kind() == CameraKind::DirectShow || colorMode() == 1) {
        camera()->put_Chrome(grey);
        // The histogram re-reads the grey state (its own callback covers SDK cameras).
        if (kind() != CameraKind::Sdk && histogramPanel)
            PostMessage(histogramPanel, MsgChromeChanged, 0, 0);
    }
}

// ---- conversion gain ----

CCameraCGDlg::CCameraCGDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 55);
    m_hcg = AddControl(Radio(this, "HCG"), 1562, 14, 10, 70, 12);
    m_lcg = AddControl(Radio(this, "LCG"), 1564, 96, 10, 70, 12);
    m_hdr = AddControl(Radio(this, "HDR"), 1594, 14, 30, 70, 12);
    connect(m_hcg, &QRadioButton::clicked, this, [this] { OnGain(1); });
    connect(m_lcg, &QRadioButton::clicked, this, [this] { OnGain(0); });
    connect(m_hdr, &QRadioButton::clicked, this, [this] { OnGain(2); });
}

void CCameraCGDlg::Refresh()
{
    const bool sdk = kind() == CameraKind::Sdk && camera();
    // Read before the camera test takes effect, so modelInfo must point to a record even when no
    // camera is open.
    const uint64_t flags = state().modelInfo->flags;
    EnableWindowThemed(m_hcg, sdk && Bit(flags, 26));
    EnableWindowThemed(m_lcg, sdk && Bit(flags, 26));
    EnableWindowThemed(m_hdr, sdk && Bit(flags, 35));
    if (!sdk)
        return;
    // Without bit 26 the option is not read and HCG is shown. With it, v starts at 0, so a read
    // that stores nothing shows LCG.
    if (Bit(flags, 26)) {
        int32_t v = 0;
        camera()->get_Option(OptionConversionGain, &v);
        m_lcg->setChecked(v == 0);
        m_hcg->setChecked(v == 1);
        m_hdr->setChecked(v == 2);
    } else {
        m_hcg->setChecked(true);
    }
}

void CCameraCGDlg::OnGain(int32_t value)
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    const uint64_t flags = state().modelInfo->flags;
    // The same bits that enable the buttons: 2 (HDR) needs bit 35, while 0 and 1 need bit 26.
    if ((value == 2 && Bit(flags, 35)) || (value != 2 && Bit(flags, 26)))
        camera()->put_Option(OptionConversionGain, value);
}

// ---- bit depth ----

CCameraBitDepthDlg::CCameraBitDepthDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 37);
    m_8 = AddControl(Radio(this, "8 Bits"), 1442, 14, 12, 70, 12);
    m_deep = AddControl(Radio(this, "16 Bits"), 1443, 96, 12, 70, 12);
    connect(m_8, &QRadioButton::clicked, this, [this] { OnDepth(0); });
    connect(m_deep, &QRadioButton::clicked, this, [this] { OnDepth(1); });
}

static QString BitsText(int bits)
{
    // A translated pattern takes its number through arg(), never as a printf format.
    QString pattern = i18n_find("ids_bits").value_or(QString());
    pattern.replace(QStringLiteral("%d"), QStringLiteral("%1"));
    // "%d bits" becomes "%1 bits" and then "8 bits". A missing text or one without a number gives
    // an empty string, which callers take as the sign to keep the captions they have.
    return pattern.contains(QStringLiteral("%1")) ? pattern.arg(bits) : QString();
}

void CCameraBitDepthDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    if (const QString t8 = BitsText(8); !t8.isEmpty()) {
        m_8->setText(t8);
        // A stand-by caption: Refresh puts the model's own depth here once an SDK camera is there
        // to ask.
        m_deep->setText(BitsText(16));
    }
}

void CCameraBitDepthDlg::Refresh()
{
    // When this is false both buttons are disabled, and their captions and check marks stay as
    // they were.
    const bool on = kind() == CameraKind::Sdk && camera() && (*state().formatType)[0] == 1;
    if (on) {
        if (const QString t8 = BitsText(8); !t8.isEmpty()) {
            m_8->setText(t8);
            m_deep->setText(BitsText(ModelDeepBitDepth(state().modelInfo->flags)));
        }
        int32_t v = 0;
        camera()->get_Option(CameraOption::BitDepth, &v);
        (v == 0 ? m_8 : m_deep)->setChecked(true);
    }
    // A recording keeps one bit depth from its first frame to its last.
    const bool free = on && !(stateFlags() & CameraStateFlags::Recording);
    EnableWindowThemed(m_8, free);
    EnableWindowThemed(m_deep, free);
}

void CCameraBitDepthDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // Refresh looks at stateFlags() itself, so the start and the end of a recording take the same
    // path.
    if (bits & CameraStateFlags::Recording)
        Refresh();
}

void CCameraBitDepthDlg::OnDepth(int32_t deep)
{
    const ModelRecord& model = *state().modelInfo;
    if (kind() != CameraKind::Sdk || !camera() || !model.name || !model.name[0])
        return;
    // A depth the camera refuses (a GigE camera that sends 12-bit samples only) leaves it as it
    // was, and nothing that depends on it changes. Either way the buttons show what the camera
    // streams, which is what grabs and recordings get.
    const bool taken = Succeeded(camera()->put_Option(CameraOption::BitDepth, deep));
    Refresh();
    if (!taken) {
        // Said, not only shown by the button that jumps back: the depth the camera keeps.
        int32_t kept = deep;
        camera()->get_Option(CameraOption::BitDepth, &kept);
        // The option holds 0 or 1, not a number of bits: a kept value of 1 on a model with bit 13,
        // and not bit 12, is reported as 12.
        const int bits = kept == 0 ? 8 : ModelDeepBitDepth(model.flags);
        if (PaneServices().messageBox)
            PaneServices().messageBox(i18n_string("ids_bitdepthonly").arg(bits),
                                      MsgBox::IconInformation, this);
        return;
    }
    dependants.Notify();
}

// ---- pixel format ----

CCameraPixelFormatDlg::CCameraPixelFormatDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 98);
    const std::array<std::pair<uint32_t, const char*>, 5> buttons = {
        {{1442, "RAW8"}, {1443, "RAW16"}, {1384, "YUV411"}, {1151, "YUV422"}, {1446, "RGB888"}}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        m_buttons[i] = AddControl(Radio(this, buttons[i].second), buttons[i].first, 14,
                                  8 + int(i) * 17, 100, 12);
        // i is captured by value because the click comes long after the loop has ended.
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { OnFormat(i); });
    }
}

void CCameraPixelFormatDlg::Refresh()
{
    // The buttons the model offers, and only when it offers a choice.
    const bool sdk = kind() == CameraKind::Sdk && camera();
    const std::array<int32_t, 5> codes = sdk ? ModelPixelFormatCodes(state().modelInfo->flags)
                                             : std::array<int32_t, 5>{-1, -1, -1, -1, -1};
    // Bits 31 and 13 give the codes 0, 2, -1, -1, -1, so two are offered and the first two buttons
    // are enabled. With a single code all five stay disabled.
    const int offered =
        int(std::count_if(codes.begin(), codes.end(), [](int32_t c) { return c >= 0; }));
    int32_t current = -1;
    if (sdk && offered > 1)
        camera()->get_Option(CameraOption::PixelFormat, &current);
    for (size_t i = 0; i < 5; ++i) {
        EnableWindowThemed(m_buttons[i], offered > 1 && codes[i] >= 0);
        // The test for a code of 0 or more keeps a missing format from matching current while that
        // is still -1.
        if (codes[i] >= 0 && codes[i] == current)
            m_buttons[i]->setChecked(true);
    }
}

void CCameraPixelFormatDlg::OnFormat(size_t button)
{
    const ModelRecord& model = *state().modelInfo;
    if (kind() != CameraKind::Sdk || !camera() || !model.name || !model.name[0])
        return;
    const int32_t code = ModelPixelFormatCodes(model.flags)[button];
    if (code < 0)
        return;
    camera()->put_Option(CameraOption::PixelFormat, code);
    dependants.Notify();
}
