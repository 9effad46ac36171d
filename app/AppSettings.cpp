// Program-wide settings read once at start-up from the profile and the system switches.
#include "app/AppSettings.h"

#include <QLocale>

#include <algorithm>
#include <unistd.h>

namespace {

// Turns profile entries and system registry switches into one AppSettings value, with defaults for
// missing entries and ranges for many of them. ReadAppSettings is the main path: it wraps the
// profile in a Reader, takes the hidden switches from ReadSystemSwitches and passes groups of
// entries to helpers, one of them chosen by edition. The browse format table is built apart from
// that, MakeBrowseFormatTable first and AppendBrowseFormats after it, so the edition's own rows
// lead. WriteAppSettingsAtExit stores part of these values under the same section and entry names,
// so readers and writer must change together.
const QString kSystemKey = QStringLiteral("SYSTEM");

// The nine characters that a file name cannot hold.
const QString kNotInFileNames = QStringLiteral("<>:\"/\\|?*");

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::clamp(v, lo, hi);
}

// "unsigned" ranges: a negative stored value counts as large.
uint32_t ClampAbove(int32_t stored, uint32_t hi)
{
    // With hi 7, a stored -1 becomes 4294967295 and reads as 7, where Clamp with a lower bound of
    // 0 would give 0.
    return std::min(uint32_t(stored), hi);
}

// Counts and limits: 0 reads as 1 and large values read as the maximum.
uint32_t CountAtLeastOne(int32_t stored, uint32_t hi)
{
    const auto v = uint32_t(stored);
    // With hi 99999, 0 gives 1, 250 stays 250, and -1 wraps to 4294967295 and gives 99999.
    return v == 0 ? 1 : std::min(v, hi);
}

// The recording limits: negative reads as 0, 0 as 1, large as the maximum.
int32_t RecordLimit(int32_t v, int32_t hi)
{
    // Negative values must be caught before the zero test: -5 gives 0 while 0 gives 1, so with the
    // limits used here a result of 0 can only come from a negative entry.
    if (v < 0)
        return 0;
    if (v == 0)
        return 1;
    return std::min(v, hi);
}

// Works on its own copy, so the caller's text is unchanged. "a:b?" becomes "ab", and a text made
// up only of such characters becomes empty, which callers must allow for.
QString StripFileNameCharacters(QString s)
{
    s.removeIf([](QChar c) { return kNotInFileNames.contains(c); });
    return s;
}

// Typed access to the profile by section and entry name. It keeps only a reference, so the profile
// must outlive the Reader; the functions here create one on the stack for the length of a call.
class Reader {
public:
    explicit Reader(const RegistryProfile& profile) : m_profile(profile) {}
    // Returns the stored number without a range check. Callers that need a range wrap the call in
    // one of the clamp helpers.
    int32_t i(const char* section, const char* entry, int32_t def) const
    {
        return m_profile.getInt(QLatin1String(section), QLatin1String(entry), def);
    }
    bool b(const char* section, const char* entry, bool def) const
    {
        // Flags are stored as integers, and any non-zero number counts as true, so 2 and -1 both
        // read as set.
        return i(section, entry, def ? 1 : 0) != 0;
    }
    QString s(const char* section, const char* entry, const QString& def = {}) const
    {
        return m_profile.getString(QLatin1String(section), QLatin1String(entry), def);
    }

private:
    const RegistryProfile& m_profile;
};

// An auto-exposure value outside its range falls back to a default instead of moving to the
// nearest limit. The unsigned casts make negative entries huge, so the upper tests catch them too.
void ReadAutoExposure(const Reader& r, const SdkAeDefaults& sdk, AppSettings& s)
{
    s.autoExpoPolicy = uint32_t(r.i("Settings", "AutoExpoPolicy", 1));
    if (s.autoExpoPolicy > 3)
        s.autoExpoPolicy = 1;

    // The fallback has to be set before the range test below uses it. If the SDK reports 0 and
    // nothing is stored, the entry reads as 0, fails the lower limit of 10 and ends up as 350.
    s.defaultAeMaxExpTime = sdk.maxExpTimeMs != 0 ? sdk.maxExpTimeMs : 350;
    s.aeMaxExpTime = uint32_t(r.i("Settings", "AeMaxExpTime", int32_t(sdk.maxExpTimeMs)));
    if (s.aeMaxExpTime < 10 || s.aeMaxExpTime > 5000)
        s.aeMaxExpTime = s.defaultAeMaxExpTime;

    s.defaultAeMaxGain = sdk.maxGain != 0 ? sdk.maxGain : 500;
    s.aeMaxGain = uint32_t(r.i("Settings", "AeMaxGain", int32_t(sdk.maxGain)));
    // The upper limit follows the SDK: with a default of 500, a stored 5000 is kept and 5001
    // becomes 500. The product is formed in 64 bits so that a large SDK value cannot wrap round
    // and lower the limit.
    if (s.aeMaxGain < 100 || uint64_t(s.aeMaxGain) > 10ull * s.defaultAeMaxGain)
        s.aeMaxGain = s.defaultAeMaxGain;

    s.aeThreshold = uint32_t(r.i("Settings", "AeThreshold", 5));
    if (s.aeThreshold < 2 || s.aeThreshold > 15)
        s.aeThreshold = 5;
}

// Shares the Record section with ReadMicroscopeCapture, but only one of the two runs, depending on
// the edition.
void ReadAstronomyCapture(const Reader& r, AppSettings& s)
{
    s.recordFormat = Clamp(r.i("Record", "Format", 4), 0, 4);
    s.recordExt = Clamp(r.i("Record", "Ext", 0), 0, 2);
    s.recordTitle = CleanNameTitle(r.s("Record", "Title"));
    s.recordLimitFrame = RecordLimit(r.i("Record", "LimitFrame", 1000), 1000000);
    s.recordLimitTime = RecordLimit(r.i("Record", "LimitTime", 60), 36000);
    s.recordLimitTimeOn = r.b("Record", "bLimitTime", false);
    s.recordLimitFrameOn = r.b("Record", "bLimitFrame", false);
    s.recordSubdir = ClampAbove(r.i("Record", "Subdir", 6), 7);
    s.autoastroAll = r.b("Autoastro", "AutoastroAll", false);
    s.autoastroTimesOn = r.b("Autoastro", "bAutoastroTimes", true);
    s.autoastroTimes = CountAtLeastOne(r.i("Autoastro", "AutoastroTimes", 100), 99999);
    // The entry name has to keep this exact spelling. Under another one the lookup would miss
    // values already stored and use 6.
    s.autoastroInterval = CountAtLeastOne(r.i("Autoastro", "AutoastroInteval", 6), 86400);
    s.autoastroSubdir = ClampAbove(r.i("Autoastro", "Subdir", 6), 7);
}

void ReadMicroscopeCapture(const Reader& r, AppSettings& s)
{
    s.quickRecord = r.b("Record", "QuickRecord", false);
    s.dbDecimal = Clamp(r.i("Db", "Decimal", 2), 0, 6);
    // Only %1 is a place marker for arg, so the leading "%." stays: 2 decimals give "%.2f". The
    // clamp to 0..6 above keeps the precision to one digit.
    s.dbDecimalFormat = QStringLiteral("%.%1f").arg(s.dbDecimal);
    s.dbDateFormat = Clamp(r.i("Db", "DateFormat", 0), 0, 8);
}

} // namespace

// Can be called on its own as well. ReadAppSettings does not copy opencvDemosaic into AppSettings,
// so code that needs that switch has to take it from this result.
SystemSwitches ReadSystemSwitches(const SystemRegistry& system)
{
    SystemSwitches w;
    // Only a REG_DWORD counts; a value of another type is as good as absent.
    if (const auto level = system.queryDword(kSystemKey, QStringLiteral("AppLogLevel")))
        w.appLogLevel = std::min<uint32_t>(*level, 2);
    // An absent value does not compare equal to the code, so the switch stays off unless exactly
    // that number is stored.
    w.magic = system.queryDword(kSystemKey, QStringLiteral("Magic")) == kHiddenModeCode;
    w.qzrw = system.queryDword(kSystemKey, QStringLiteral("QZRW")) == kHiddenModeCode;
    w.opencvDemosaic =
        system.queryDword(kSystemKey, QStringLiteral("OpencvDemosaic")) == kHiddenModeCode;
    return w;
}

AppSettings ReadAppSettings(const RegistryProfile& profile, const SystemRegistry& system,
                            const AppSettingsInputs& in)
{
    // The Reader refers to the caller's profile and is shared by the helper functions called
    // below.
    const Reader r(profile);
    AppSettings s;
    s.astro = in.astro;

    const SystemSwitches sw = ReadSystemSwitches(system);
    s.appLogLevel = sw.appLogLevel;
    // The astronomy edition runs any number of instances and never asks for the switch.
    s.hiddenMode = !in.astro && sw.magic;
    // Unlike the hidden mode, this switch is taken over in both editions.
    s.direct2dSwitch = sw.qzrw;

    s.languageName = r.s("Settings", "LanguageName", QStringLiteral("auto"));
    s.splashWnd = r.i("Settings", "SplashWnd", 1);
    s.external = r.s("Settings", "External");
    s.ctrlZoom = r.b("Settings", "CtrlZoom", true);
    s.quickSaveShowRenameDlg = r.b("QuickSave", "ShowRenameDlg", false);
    // The nation only picks the default; a stored entry overrides it in either case.
    s.endPoint = ClampAbove(r.i("Settings", "EndPoint", in.nation45 ? 1 : 0), 1);
    s.dblclickFolders = r.i("Settings", "DblclickFolders", 1);
    s.autoMeasurePane = r.i("Settings", "AutoMeasurePane", 1);
    s.autoFoldersPane = r.i("Settings", "AutoFoldersPane", 1);
    s.startupCameraPane = r.i("Settings", "StartupCameraPane", 1);
    s.centigrade = r.b("Settings", "Centigrade", true);
    // The astronomy edition forces this on, and the stored entry is then not even read.
    s.rgbGain = in.astro || r.b("Settings", "RGBGain", false);
    ReadAutoExposure(r, in.sdkAe, s);

    // The default passes through the clamp as well, so an OEM style code of 12 would read as 10.
    s.uiStyle = Clamp(r.i("Settings", "UIStyle", in.astro ? 4 : in.oemUiStyle), 0, 10);
    s.openclDev = r.s("Settings", "OpenclDev");
    s.opencl = r.b("Settings", "Opencl", false);

    s.seqMode = ClampAbove(r.i("Auto", "seqmode", 0), 2);
    s.seqStart = r.i("Sequence", "SeqStart", 1);
    s.seqEnable = r.b("Sequence", "SeqEnable", false);
    s.recordShowRenameDlg = r.b("Record", "ShowRenameDlg", false);
    if (in.astro)
        ReadAstronomyCapture(r, s);
    else
        ReadMicroscopeCapture(r, s);

    s.maxRecentFiles = Clamp(r.i("Settings", "MaxRecentFiles", 4), 0, 16);
    s.previewPages = r.i("Settings", "PreviewPages", 0);
    if (in.astro) {
        s.target = r.s("Settings", "Target", QStringLiteral("NA"));
        // The default covers only a missing entry. One that is stored but empty arrives here as an
        // empty text and needs the same replacement.
        if (s.target.isEmpty())
            s.target = QStringLiteral("NA");
    } else {
        s.countLabel = Clamp(r.i("CountGlobal", "label", 0), 0, 2);
        s.countLabelType = Clamp(r.i("CountGlobal", "labeltype", 0), 0, 2);
        s.countObjectSize = Clamp(r.i("CountGlobal", "os", 1), 0, 2);
        s.countShape = Clamp(r.i("CountGlobal", "shape", 0), 0, 2);
        s.countWithHoles = r.i("CountGlobal", "withholes", 0);
    }

    // The cast keeps the bit pattern, so a colour value stored as a negative integer comes back
    // unchanged.
    s.gridColor = uint32_t(r.i("Ruler", "clrGrid", 255));
    s.gridStyle = Clamp(r.i("Ruler", "GridStyle", 0), 0, 3);
    s.gridPixel = Clamp(r.i("Ruler", "GridPixel", 0), 0, 3);
    s.mouseHv = Clamp(r.i("imgMouse", "hv", -1), -1, 5);
    if (in.astro)
        s.reticuleColor = uint32_t(r.i("Ruler", "clrReticule", 255));
    s.stitchScrollMode = r.b("Stitch", "ScrollMode", true);
    s.stitchBackground = Clamp(r.i("Stitch", "Background", 0), 0, 2);

    s.nameTitle = CleanNameTitle(r.s("titleext", "title"));
    // The edition decides which extension replaces an empty one, so the same profile text can give
    // different results in the two editions.
    s.nameExt = CleanNameExt(r.s("titleext", "ext"), in.astro);
    s.filenameFormat = Clamp(r.i("Auto", "filenameFormat", in.astro ? 0 : 4), 0, 6);
    s.autoSubdir = ClampAbove(r.i("Auto", "Subdir", 0), 2);
    if (!in.astro)
        s.dbAutoConnect = r.b("Db", "AutoConnect", false);

    // Worked out afresh from the machine at each call and not read from the profile. An unknown
    // memory size counts as 0 and gives the smallest budget.
    s.memoryBudget = MemoryBudgetForMiB(PhysicalMemoryMiB());
    s.decimalSeparator = UserDecimalSeparator();
    return s;
}

bool BrowseFormatTable::append(BrowseFormatRow row)
{
    // Row 129 is refused and the table stays as it was; the caller has to check the result.
    if (rows.size() >= kMaxRows)
        return false;
    rows.push_back(std::move(row));
    return true;
}

// The first match wins, so when an extension occurs twice the earlier row hides the later one. The
// pointer refers into the vector and may dangle after the next append.
const BrowseFormatRow* BrowseFormatTable::find(const QString& ext) const
{
    for (const BrowseFormatRow& row : rows)
        if (row.ext.compare(ext, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

BrowseFormatRow* BrowseFormatTable::find(const QString& ext)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away is allowed because this object is not const here.
    return const_cast<BrowseFormatRow*>(std::as_const(*this).find(ext));
}

// The microscope edition starts with an empty table. "fits" and "fit" share a display name but are
// separate rows, each with its own enabled flag.
BrowseFormatTable MakeBrowseFormatTable(const RegistryProfile& profile, bool astro)
{
    BrowseFormatTable table;
    if (astro)
        AppendBrowseFormats(table,
                            {{QStringLiteral("ser"), QStringLiteral("SER"), {}},
                             {QStringLiteral("fits"), QStringLiteral("FITS"), {}},
                             {QStringLiteral("fit"), QStringLiteral("FITS"), {}}},
                            profile);
    return table;
}

void AppendBrowseFormats(BrowseFormatTable& table, const std::vector<ImageFormatInfo>& formats,
                         const RegistryProfile& profile)
{
    for (const ImageFormatInfo& f : formats) {
        const bool enabled = profile.getInt(QStringLiteral("filefmt"), f.ext, 1) != 0;
        // Once the table is full, the remaining formats are dropped, as no later append could
        // succeed.
        if (!table.append({f.ext, f.name, f.description, enabled}))
            return;
    }
}

BrowseSettings ReadBrowseSettings(const RegistryProfile& profile)
{
    const Reader r(profile);
    BrowseSettings browse;
    browse.sortKey = r.i("browse", "sortby", 0);
    browse.sortOrder = r.i("browse", "sortmode", 0);
    browse.largeIcons = r.i("browse", "bLargemode", 1);
    return browse;
}

// Only these few values are written back; changes to other members of AppSettings are not stored
// by this call.
void WriteAppSettingsAtExit(const RegistryProfile& profile, const AppSettings& settings,
                            const BrowseFormatTable& formats, const BrowseSettings& browse)
{
    profile.writeInt(QStringLiteral("browse"), QStringLiteral("sortby"), browse.sortKey);
    profile.writeInt(QStringLiteral("browse"), QStringLiteral("sortmode"), browse.sortOrder);
    profile.writeInt(QStringLiteral("browse"), QStringLiteral("bLargemode"), browse.largeIcons);
    profile.writeString(QStringLiteral("titleext"), QStringLiteral("title"), settings.nameTitle);
    // An empty extension leaves the stored entry as it is.
    if (!settings.nameExt.isEmpty())
        profile.writeString(QStringLiteral("titleext"), QStringLiteral("ext"), settings.nameExt);
    profile.writeInt(QStringLiteral("Auto"), QStringLiteral("filenameFormat"),
                     settings.filenameFormat);
    for (const BrowseFormatRow& row : formats.rows)
        profile.writeInt(QStringLiteral("filefmt"), row.ext, row.enabled ? 1 : 0);
}

bool ReadOpenDialogPreview(const RegistryProfile& profile)
{
    return Reader(profile).b("Settings", "Preview", true);
}

bool ReadFocusNewWindows(const RegistryProfile& profile)
{
    return Reader(profile).b("Settings", "FousNew", true);
}

bool ReadKeepBmpExtension(const RegistryProfile& profile)
{
    return Reader(profile).b("Auto", "BMP", false);
}

bool ReadClearRecentFiles(const RegistryProfile& profile)
{
    return Reader(profile).b("Settings", "ClearRecentFiles", false);
}

// Keeps the layout only if the version matches, no reset is requested and the language is the
// same. A missing UiVersion reads as 0, so a fresh profile takes the full reset.
void ResetWorkspaceIfNeeded(const RegistryProfile& profile, const QString& currentLanguage)
{
    constexpr int32_t kUiVersion = 21;
    constexpr int32_t kResetRequested = 0x12345678;
    const QString ui = QStringLiteral("Ui");
    RegistryStore& store = profile.store();
    const QString workspace = profile.sectionPath(QStringLiteral("Workspace"));

    if (profile.getInt(ui, QStringLiteral("UiVersion"), 0) == kUiVersion) {
        if (profile.getInt(ui, QStringLiteral("ResetLayout"), 0) == kResetRequested) {
            // Clearing the request makes it work once; otherwise each start would delete the
            // layout again.
            profile.writeInt(ui, QStringLiteral("ResetLayout"), 0);
        } else if (profile.getString(ui, QStringLiteral("UiLangName"), currentLanguage) ==
                   currentLanguage) {
            // The layout itself stays; only these four subkeys are deleted. A missing UiLangName
            // defaults to the current language and so counts as unchanged.
            for (const char* key :
                 {"Keyboard-0", "MFCToolBarParameters", "MFCToolBar-1", "CommandManager"})
                store.deleteKeyTree(workspace + u'\\' + QLatin1String(key));
            return;
        }
    }
    // Reached after a version change, a reset request or a language change. Recording both values
    // lets the next start take the branch that keeps the layout.
    profile.writeInt(ui, QStringLiteral("UiVersion"), kUiVersion);
    profile.writeString(ui, QStringLiteral("UiLangName"), currentLanguage);
    store.deleteKeyTree(workspace);
}

uint64_t MemoryBudgetForMiB(uint64_t totalMiB)
{
    constexpr uint64_t MiB = 1ull << 20;
    // Each limit belongs to the step above it: 8191 MiB gives 1024 MiB, 8192 gives 2048. An
    // unknown size of 0 gives 512 MiB.
    if (totalMiB < 2048)
        return 512 * MiB;
    if (totalMiB < 8192)
        return 1024 * MiB;
    if (totalMiB < 16384)
        return 2048 * MiB;
    return 4096 * MiB;
}

uint64_t PhysicalMemoryMiB()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 on failure, which would turn into a huge number in the unsigned product
    // below.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying, since long may have only 32 bits. 4194304 pages of 4096 bytes
    // give 16384 MiB.
    return uint64_t(pages) * uint64_t(pageSize) / (1ull << 20);
}

bool UserNationIs45()
{
    // The territory decides, not the language: an English locale set for China counts, a Chinese
    // one for Singapore does not.
    return QLocale::system().territory() == QLocale::China;
}

QString CleanNameTitle(const QString& stored)
{
    return StripFileNameCharacters(stored.trimmed());
}

QString CleanNameExt(const QString& stored, bool astro)
{
    // Trimming comes first; otherwise a leading blank would cut the whole text away. " TIF files"
    // becomes "TIF" and then "tif".
    QString ext = stored.trimmed();
    const qsizetype blank = ext.indexOf(u' ');
    if (blank >= 0)
        ext.truncate(blank);
    ext = StripFileNameCharacters(ext).toLower();
    // Tested after stripping, because a text such as "*" is empty only then.
    if (ext.isEmpty())
        ext = astro ? QStringLiteral("png") : QStringLiteral("tif");
    return ext;
}
