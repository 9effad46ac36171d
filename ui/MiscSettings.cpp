// The Misc page's values: their profile places, checks and effects.
#include "ui/MiscSettings.h"

#include "platform/win/RegistryProfile.h"

#include <algorithm>

namespace {

// Moves the Misc page's values between a MiscValues record and the registry profile.
// ReadMiscProfileValues fills part of the record, FindBadMiscNumber checks an edited record
// against the former one, and WriteMiscValues stores it and reports in MiscEffects what changed.
// The language functions must all skip the same entries that are not offered, because index 0
// stands for "auto" and the offered languages count from 1.
const QString Settings = QStringLiteral("Settings");

// Booleans are kept as integers: the fallback goes in as 1 or 0, and any result other than 0 reads
// as true.
bool ReadBool(const RegistryProfile& p, const QString& section, const char* entry, bool fallback)
{
    return p.getInt(section, QString::fromLatin1(entry), fallback ? 1 : 0) != 0;
}

void WriteBool(const RegistryProfile& p, const QString& section, const char* entry, bool value)
{
    p.writeInt(section, QString::fromLatin1(entry), value ? 1 : 0);
}

void WriteInt(const RegistryProfile& p, const QString& section, const char* entry, int32_t value)
{
    p.writeInt(section, QString::fromLatin1(entry), value);
}

// Both ends belong to the range.
bool InRange(int32_t value, MiscIntRange r)
{
    return value >= r.min && value <= r.max;
}

} // namespace

bool operator==(const MiscPanelTick& a, const MiscPanelTick& b)
{
    return a.panel == b.panel && a.visible == b.visible;
}

// Each table is built on the first call that reaches it and lives until the program ends, so the
// returned reference stays valid. The numbers do not follow the row order, and "ids_capres" and
// "ids_expandgain" share number 0, so a number alone does not identify a row.
const std::vector<MiscCameraPanel>& MiscCameraPanels(bool astro)
{
    // Black balance is a microscope panel; conversion gain and live stacking are astronomy's.
    static const std::vector<MiscCameraPanel> micro = {
        {"ids_capres", 0},        {"ids_expandgain", 0},  {"ids_focus", 27},
        {"ids_bitdepth", 2},      {"ids_pxf", 24},        {"ids_whitebalance", 3},
        {"ids_blackbalance", 23}, {"ids_coloradjust", 4}, {"ids_power", 5},
        {"ids_framerate", 6},     {"ids_bpsmb", 20},      {"ids_codec", 30},
        {"ids_colorgray", 7},     {"ids_flip", 8},        {"ids_rotate", 9},
        {"ids_sampling", 10},     {"ids_roi", 11},        {"ids_digbin", 12},
        {"ids_histogram", 13},    {"ids_dfc", 14},        {"ids_ffc", 25},
        {"ids_bl", 15},           {"ids_cool", 17},       {"ids_heat", 29},
        {"ids_sharpen", 26},      {"ids_den", 28},        {"ids_misc", 18},
        {"ids_preset", 19},       {"ids_propfmt", 21},
    };
    static const std::vector<MiscCameraPanel> astroPanels = {
        {"ids_capres", 0},    {"ids_expandgain", 0},   {"ids_focus", 27},      {"ids_bitdepth", 2},
        {"ids_pxf", 24},      {"ids_whitebalance", 3}, {"ids_coloradjust", 4}, {"ids_power", 5},
        {"ids_framerate", 6}, {"ids_bpsmb", 20},       {"ids_codec", 30},      {"ids_colorgray", 7},
        {"ids_flip", 8},      {"ids_rotate", 9},       {"ids_sampling", 10},   {"ids_roi", 11},
        {"ids_digbin", 12},   {"ids_histogram", 13},   {"ids_dfc", 14},        {"ids_ffc", 25},
        {"ids_bl", 15},       {"ids_cvtgain", 22},     {"ids_livestack", 16},  {"ids_cool", 17},
        {"ids_heat", 29},     {"ids_sharpen", 26},     {"ids_den", 28},        {"ids_misc", 18},
        {"ids_preset", 19},   {"ids_propfmt", 21},
    };
    return astro ? astroPanels : micro;
}

int32_t MiscDefaultAeExpTime(uint32_t sdkDefaultMs)
{
    // Limited while still unsigned, so that a value above INT32_MAX does not turn negative in the
    // cast. An SDK default of 0 selects 350.
    return sdkDefaultMs ? int32_t(std::min<uint32_t>(sdkDefaultMs, INT32_MAX)) : 350;
}

int32_t MiscDefaultAeGain(uint32_t sdkDefault)
{
    // Bounded so that 10 x G stays a 32-bit number.
    return sdkDefault ? int32_t(std::min<uint32_t>(sdkDefault, INT32_MAX / 10)) : 500;
}

MiscIntRange MiscAeGainRange(int32_t defaultGain)
{
    // A default gain of 500 allows 100..5000. A default made by MiscDefaultAeGain is at most
    // INT32_MAX / 10, so the product does not overflow.
    return {100, 10 * defaultGain};
}

// Sets only the members assigned below. The exposure values, panel ticks, cursor, temperature
// unit, recent-file count and others keep what the caller put into v. Entry names, "FousNew"
// included, must stay spelled as in WriteMiscValues, or a saved choice is no longer found.
void ReadMiscProfileValues(const RegistryProfile& p, MiscValues& v)
{
    v.focusNew = ReadBool(p, Settings, "FousNew", true);
    v.remindSaveNotSft = ReadBool(p, Settings, "RemindSaveNotSft", true);
    v.splash = ReadBool(p, Settings, "SplashWnd", true);
    v.screenSaver = ReadBool(p, Settings, "ScreenSaver", true);
    v.rgbGain = ReadBool(p, Settings, "RGBGain", false);
    v.bmp = ReadBool(p, QStringLiteral("Auto"), "BMP", false);
    v.csvUtf8 = ReadBool(p, Settings, "CSVUTF8", false);
    v.timestampTxt = ReadBool(p, QStringLiteral("Timestamp"), "Txt", false);
    const QString stitch = QStringLiteral("Stitch");
    v.stitchAutoCrop = ReadBool(p, stitch, "AutoCrop", true);
    v.stitchDisableAutoExpo = ReadBool(p, stitch, "DisableAutoExpo", true);
    v.stitchRes = ReadBool(p, stitch, "Res", true);
    const QString edf = QStringLiteral("EDF");
    v.edfDisableAutoExpo = ReadBool(p, edf, "DisableAutoExpo", true);
    v.edfRes = ReadBool(p, edf, "Res", true);
    // A stored number outside the range is moved to its nearest end, so the method is 0..2 and the
    // size 0..6 whatever the profile holds.
    v.edfMethod = std::clamp(p.getInt(edf, QStringLiteral("Method"), 0), 0, 2);
    v.edfSize = std::clamp(p.getInt(edf, QStringLiteral("Size"), 3), 0, 6);
    v.exportShowDlg = ReadBool(p, QStringLiteral("ExportOptions"), "ShowDlg", true);
    v.language = p.getString(Settings, QStringLiteral("LanguageName"), QStringLiteral("auto"));
    v.opencl = ReadBool(p, Settings, "Opencl", false);
    v.openclDev = p.getString(Settings, QStringLiteral("OpenclDev"), QString());
    v.clearRecentFiles = ReadBool(p, Settings, "ClearRecentFiles", false);
    v.saveCurrentDirectory = ReadBool(p, Settings, "SaveCurrentDirectory", true);
}

// Returns the first bad number in the order of the checks, so only one is reported at a time. The
// three exposure values are tested only when they differ from before: one that was already out of
// range does not block the page while the user leaves it alone.
MiscBadNumber FindBadMiscNumber(const MiscValues& before, const MiscValues& after)
{
    if (after.aeMaxExpTime != before.aeMaxExpTime &&
        !InRange(after.aeMaxExpTime, MiscAeExpTimeRange))
        return MiscBadNumber::AeMaxExpTime;
    // The limit depends on the default gain in the new record: with 500, a change to 5000 passes
    // and one to 5001 is refused.
    if (after.aeMaxGain != before.aeMaxGain &&
        !InRange(after.aeMaxGain, MiscAeGainRange(after.aeDefaultGain)))
        return MiscBadNumber::AeMaxGain;
    if (after.aeThreshold != before.aeThreshold &&
        !InRange(after.aeThreshold, MiscAeThresholdRange))
        return MiscBadNumber::AeThreshold;
    // Unlike the values above, this one is tested even when it has not changed.
    if (!InRange(after.maxRecentFiles, MiscRecentFilesRange))
        return MiscBadNumber::RecentFiles;
    return MiscBadNumber::None;
}

// Writes most values whether or not they changed; before serves to find the effects and to decide
// on the Centigrade entry. Settings that belong to only one of the two program kinds are skipped
// for the other, which leaves their stored entries alone. The exposure numbers and the recent-file
// count are written unclamped, so FindBadMiscNumber has to accept the record first.
MiscEffects WriteMiscValues(const RegistryProfile& p, bool astro, bool openclOffered,
                            const MiscValues& before, const MiscValues& v)
{
    MiscEffects e;
    if (astro) {
        WriteBool(p, Settings, "FousNew", v.focusNew);
    } else {
        WriteBool(p, Settings, "RemindSaveNotSft", v.remindSaveNotSft);
        WriteBool(p, QStringLiteral("Auto"), "BMP", v.bmp);
        WriteBool(p, Settings, "CSVUTF8", v.csvUtf8);
    }
    // Without a splash window the stored choice stays untouched.
    if (v.splashExists)
        WriteBool(p, Settings, "SplashWnd", v.splash);
    WriteBool(p, Settings, "ScreenSaver", v.screenSaver);

    WriteInt(p, Settings, "AeMaxExpTime", v.aeMaxExpTime);
    WriteInt(p, Settings, "AeMaxGain", v.aeMaxGain);
    WriteInt(p, Settings, "AeThreshold", v.aeThreshold);
    WriteInt(p, Settings, "AutoExpoPolicy", std::clamp(v.aePolicy, 0, 3));

    const QString sidebar = QStringLiteral("CameraSidebar");
    for (const MiscPanelTick& t : v.panels) {
        // The entry name is the panel number in decimal, so panel 27 is stored under "27". The
        // temporary byte array lives until the end of the whole statement, which keeps the pointer
        // valid during the call.
        WriteBool(p, sidebar, QString::number(t.panel).toLatin1().constData(), t.visible);
        const auto was = std::find_if(before.panels.begin(), before.panels.end(),
                                      [&](const MiscPanelTick& b) { return b.panel == t.panel; });
        // A panel that was not in the former list counts as changed.
        if (was == before.panels.end() || was->visible != t.visible)
            e.panelsChanged = true;
    }

    const QString stitch = QStringLiteral("Stitch");
    WriteBool(p, stitch, "AutoCrop", v.stitchAutoCrop);
    WriteBool(p, stitch, "DisableAutoExpo", v.stitchDisableAutoExpo);
    WriteBool(p, stitch, "Res", v.stitchRes);
    WriteBool(p, stitch, "ScrollMode", v.stitchScrollMode);
    WriteInt(p, stitch, "Background", std::clamp(v.stitchBackground, 0, 2));

    if (!astro) {
        const QString edf = QStringLiteral("EDF");
        WriteBool(p, edf, "DisableAutoExpo", v.edfDisableAutoExpo);
        WriteBool(p, edf, "Res", v.edfRes);
        WriteInt(p, edf, "Method", std::clamp(v.edfMethod, 0, 2));
        WriteInt(p, edf, "Size", std::clamp(v.edfSize, 0, 6));
        WriteBool(p, QStringLiteral("ExportOptions"), "ShowDlg", v.exportShowDlg);
    }
    WriteBool(p, QStringLiteral("Timestamp"), "Txt", v.timestampTxt);

    if (!astro) {
        // The limits are those of CursorHvFromIndex; widen both together, or new values are cut
        // back here.
        WriteInt(p, QStringLiteral("imgMouse"), "hv", std::clamp(v.cursorHv, -1, 5));
        e.cursorChanged = v.cursorHv != before.cursorHv;
    }
    if (openclOffered) {
        WriteBool(p, Settings, "Opencl", v.opencl);
        // With the option off the stored device name is left in place, so it is still there when
        // the option is turned on again.
        if (v.opencl)
            p.writeString(Settings, QStringLiteral("OpenclDev"), v.openclDev);
    }
    // Written only on a change, in the same step that raises the effect flag.
    if (v.centigrade != before.centigrade) {
        WriteBool(p, Settings, "Centigrade", v.centigrade);
        e.centigradeChanged = true;
    }
    if (!astro)
        WriteBool(p, Settings, "RGBGain", v.rgbGain);
    WriteBool(p, Settings, "CtrlZoom", v.ctrlZoom);

    WriteBool(p, Settings, "DblclickFolders", v.dblclickFolders);
    if (!astro)
        WriteBool(p, Settings, "AutoMeasurePane", v.autoMeasurePane);
    WriteBool(p, Settings, "AutoFoldersPane", v.autoFoldersPane);
    WriteBool(p, Settings, "StartupCameraPane", v.startupCameraPane);
    p.writeString(Settings, QStringLiteral("LanguageName"), v.language);
    WriteInt(p, Settings, "MaxRecentFiles", v.maxRecentFiles);
    WriteBool(p, Settings, "ClearRecentFiles", v.clearRecentFiles);
    WriteBool(p, Settings, "SaveCurrentDirectory", v.saveCurrentDirectory);
    // Runs at every save with the option off, not just when it is switched off, and replaces the
    // entry with an empty array.
    if (!v.saveCurrentDirectory)
        p.writeBinary(QStringLiteral("titleext"), QStringLiteral("bdir"), QByteArray());
    if (!astro)
        p.writeString(Settings, QStringLiteral("External"), v.external);

    // From here on nothing is written; the flags tell the caller what to apply. This function
    // reports a change of uiStyle but does not store it.
    e.uiStyleChanged = v.uiStyle != before.uiStyle;
    e.recentCountChanged = v.maxRecentFiles != before.maxRecentFiles;
    // Exposure time and gain share one flag, so a change of either raises it.
    e.sendAeLimits = v.aeMaxExpTime != before.aeMaxExpTime || v.aeMaxGain != before.aeMaxGain;
    e.sendAePolicy = v.aePolicy != before.aePolicy;
    e.sendAeThreshold = v.aeThreshold != before.aeThreshold;
    return e;
}

QString AutoSaveExtensionAfterBmp(bool keepBmp, const QString& extension)
{
    // Case does not matter, so "BMP" also becomes "tif"; any other extension passes through
    // unchanged.
    if (!keepBmp && extension.compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("tif");
    return extension;
}

int32_t CursorHvFromIndex(int index)
{
    // Index 0 gives -1 and index 6 gives 5. An index of -1, which Qt uses for no selection, also
    // ends at -1.
    return std::clamp(index - 1, -1, 5);
}

// Examples: "&File" gives "File", "A && B" gives "A & B", and "A & B" stays as it is. A single "&"
// at the end of the text is dropped.
QString StripMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                // Skips the second "&" of the pair, which the next pass would otherwise take for a
                // marker of its own.
                ++i;
            } else if (i + 1 < text.size() && text[i + 1] == u' ') {
                out += u'&'; // "Capture & Resolution": a title's "&" marks no key
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The list holds no text for "auto", so the text at position k belongs to index k + 1 in the two
// functions below.
QStringList MiscLanguageTexts(const std::vector<I18nLanguage>& languages)
{
    QStringList texts;
    for (const I18nLanguage& l : languages) {
        if (!l.offered)
            continue;
        texts << (l.secondName.isEmpty()
                      ? l.displayName
                      : QStringLiteral("%1 (%2)").arg(l.displayName, l.secondName));
    }
    return texts;
}

int MiscLanguageIndex(const std::vector<I18nLanguage>& languages, const QString& stored)
{
    if (stored == QStringLiteral("auto"))
        return 0;
    int index = 0;
    for (const I18nLanguage& l : languages) {
        if (!l.offered)
            continue;
        // Counted before the comparison, so the first offered language has index 1.
        ++index;
        if (l.key == stored)
            return index;
    }
    // A stored key that is unknown or not offered falls back to the "auto" index.
    return 0;
}

// The reverse of MiscLanguageIndex for offered languages. The first comparison is made with n = 1,
// so index 0, a negative index and one past the last offered language all give "auto".
QString MiscLanguageAt(const std::vector<I18nLanguage>& languages, int index)
{
    int n = 0;
    for (const I18nLanguage& l : languages) {
        if (!l.offered)
            continue;
        if (++n == index)
            return l.key;
    }
    return QStringLiteral("auto");
}
