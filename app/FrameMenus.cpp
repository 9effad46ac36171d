// Menu and toolbar tables of both editions.
#include "app/FrameMenus.h"

#include "platform/i18n/I18n.h"
#include "view/ToolCommands.h"

#include <cstring>
#include <vector>

namespace {

// A command entry: an id and a string key, with no children. The caption is looked up later, in
// MenuItemCaption.
MenuItemDef I(uint32_t id, const char* key)
{
    return {id, key, {}};
}
// A separator is an entry with every member at its default; MenuItemCaption gives it an empty
// caption.
MenuItemDef Sep()
{
    return {};
}
// A popup has id 0 and is told from a command by its non-empty child list, the same test ToolItems
// makes.
MenuItemDef P(const char* key, std::vector<MenuItemDef> items)
{
    return {0, key, std::move(items)};
}

// The measurement tools from the view's command table, nested by their captions: a popup is
// shared by the neighbouring commands that name it.
std::vector<MenuItemDef> ToolItems()
{
    // Turns flat caption paths into a tree. The paths {A, B, C} and then {A, B, D} give popup A
    // holding popup B, which holds the commands C and D. Only the last entry of a level is
    // considered for sharing, so a path naming A after some other top-level entry starts a second
    // popup A. The order of ToolMenuPaths() therefore decides the grouping.
    std::vector<MenuItemDef> top;
    for (const ToolMenuPath& path : ToolMenuPaths()) {
        // Each path starts again from the top. The pointer into a nested list is not kept for the
        // next path, when a push_back on an outer list could move the entries it points into.
        std::vector<MenuItemDef>* level = &top;
        size_t depth = 0;
        // Stops at the last caption, which belongs to the command itself. The size test comes
        // first, so a path that fills the whole array needs no null at its end; a path with one
        // caption goes straight into the top level.
        while (depth + 1 < path.captions.size() && path.captions[depth + 1]) {
            const char* caption = path.captions[depth];
            // An entry without children is a command, so it is not reused as a popup even when its
            // caption is the same. The emptiness tests must precede strcmp, since back() needs an
            // entry to look at.
            if (level->empty() || level->back().items.empty() ||
                std::strcmp(level->back().text, caption) != 0)
                level->push_back(MenuItemDef{0, nullptr, {}, caption});
            level = &level->back().items;
            ++depth;
        }
        // A command from the tool table carries its caption as text and has no string key.
        level->push_back(MenuItemDef{path.id, nullptr, {}, path.captions[depth]});
    }
    return top;
}

} // namespace

// Looks for a caption in three steps: ready text, then a string key, then nothing. The translation
// is fetched at each call, so the tables themselves hold no translated text.
QString MenuItemCaption(const MenuItemDef& item)
{
    // Ready text is returned as it stands, so an ampersand in it is left for the menu to
    // interpret.
    if (item.text)
        return QString::fromUtf8(item.text);
    if (!item.key)
        return QString();
    QString caption = i18n_string(QString::fromLatin1(item.key));
    // Strings under "ids_menu_" (nine characters) are written for menus, and their "&" marks the
    // shortcut letter. Other strings, such as ids_histogram, are plain text: there "A & B" must
    // become "A && B", or the menu would swallow the sign and underline a letter.
    if (std::strncmp(item.key, "ids_menu_", 9) != 0)
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

// Builds the whole menu bar anew at each call: 11 popups for the astronomy edition, 13 for the
// other, which adds Measure and Count. Lists that are the same in both are written once, and
// edition differences are made by adding entries or choosing a key. A command id may stand in
// several menus, so look for its other places before changing one.
std::vector<MenuItemDef> FrameMenu(bool astronomy)
{
    std::vector<MenuItemDef> file = {
        I(57601, "ids_menu_open"),
        I(57602, "ids_menu_fileclose"),
        I(57603, "ids_menu_save"),
        I(57604, "ids_menu_saveas"),
        I(30248, "ids_quicksave"),
        I(31405, "ids_menu_batchsave"),
        Sep(),
        I(30771, "ids_browse"),
        I(31476, "ids_thumbnail"),
        Sep(),
        I(31393, "ids_menu_openvideo"),
        I(30202, "ids_menu_openbroadcast"),
        I(30252, "ids_menu_openurl"),
        Sep(),
        P("ids_menu_recentfiles", {I(Cmd::RecentFileFirst, "ids_menu_recentfile")}),
        Sep(),
        I(57665, "ids_menu_exit"),
    };
    std::vector<MenuItemDef> edit = {
        I(57635, "ids_menu_cut"),
        I(57634, "ids_menu_copy"),
        I(57637, "ids_menu_paste"),
        I(30231, "ids_menu_delete"),
        Sep(),
        I(30773, "ids_menu_pasteasnew"),
        I(31526, "ids_menu_deepcopy"),
        I(31108, "ids_menu_mergetoimage"),
        Sep(),
        I(30778, "ids_menu_selectall"),
        I(30777, "ids_menu_selectnone"),
        Sep(),
        I(30775, "ids_menu_track"),
        I(30774, "ids_menu_imageselect"),
        I(31564, "ids_menu_pipette"),
    };
    // Built up step by step because the count pane, which the astronomy edition does not have,
    // belongs in the middle, before the first separator.
    std::vector<MenuItemDef> view = {
        I(30235, "ids_camera"),
        I(30987, "ids_folders"),
        I(30988, "ids_undoredo"),
        I(31451, "ids_histogram"),
    };
    if (!astronomy)
        view.push_back(I(31671, "ids_objcount"));
    view.push_back(Sep());
    view.push_back(I(Cmd::Refresh, "ids_menu_refresh"));
    view.push_back(I(30234, "ids_menu_fullscreen"));
    view.push_back(I(30780, "ids_menu_actualsize"));
    view.push_back(I(30779, "ids_menu_bestfit"));
    // The same fixed steps and fit commands are offered by StatusPaneMenuItems for pane 152, with
    // their own list there; a new zoom step has to be added in both.
    view.push_back(
        P("ids_menu_zoom",
          {I(30981, "ids_menu_zoomin"), I(30982, "ids_menu_zoomout"), Sep(),
           I(31187, "ids_menu_fitwindow"), I(31185, "ids_menu_fitwidth"),
           I(31186, "ids_menu_fitheight"), Sep(), I(31384, "ids_menu_zoom10"),
           I(31385, "ids_menu_zoom20"), I(31176, "ids_menu_zoom25"), I(31177, "ids_menu_zoom50"),
           I(31178, "ids_menu_zoom75"), I(31179, "ids_menu_zoom100"), I(31180, "ids_menu_zoom150"),
           I(31181, "ids_menu_zoom200"), I(31182, "ids_menu_zoom300"),
           I(31183, "ids_menu_zoom400")}));
    // The separator is added inside the condition too; outside it, the astronomy menu would end in
    // a stray line.
    if (!astronomy) {
        // The image database: setup, connection, records and options, in groups.
        view.push_back(Sep());
        view.push_back(P("ids_menu_database",
                         {P("ids_menu_setup",
                            {I(Cmd::DbNew, "ids_menu_dbnew"), I(Cmd::DbDrop, "ids_menu_dbdrop")}),
                          Sep(), I(Cmd::DbConnect, "ids_menu_dbconnect"),
                          I(Cmd::DbDisconnect, "ids_menu_dbdisconnect"), Sep(),
                          I(Cmd::DbInsert, "ids_menu_dbinsert"), Sep(),
                          I(Cmd::DbOptions, "ids_menu_dboptions")}));
    }

    std::vector<MenuItemDef> image = {
        I(30903, "ids_menu_imagesize"),
        I(30902, "ids_menu_crop"),
        Sep(),
        I(30900, "ids_menu_fliphorz"),
        I(30901, "ids_menu_flipvert"),
        P("ids_menu_rotate",
          {I(30896, "ids_menu_rotate90"), I(30897, "ids_menu_rotate180"),
           I(30898, "ids_menu_rotate270"), I(30899, "ids_menu_rotatearbitrary")}),
        Sep(),
        I(30889, "ids_menu_brightnesscontrast"),
        I(30890, "ids_menu_coloradjust"),
        I(30892, "ids_menu_gamma"),
        I(30891, "ids_menu_hms"),
        I(30884, "ids_menu_curve"),
        I(30906, "ids_menu_range"),
        Sep(),
        I(30895, "ids_menu_invert"),
        I(30883, "ids_menu_grayscale"),
        I(30910, "ids_menu_pseudocolor"),
        I(30893, "ids_menu_filtercolor"),
        I(30894, "ids_menu_extractcolor"),
        I(30882, "ids_menu_colorquantize"),
        Sep(),
        I(30886, "ids_menu_autocontrast"),
        I(30885, "ids_menu_autolevel"),
        I(31577, "ids_menu_whitebalance"),
        Sep(),
        I(30866, "ids_menu_resolution"),
        I(31517, "ids_menu_dpi"),
        I(31190, "ids_menu_fileprops"),
    };
    // The Grids popup has a near twin in StatusPaneMenuItems: that one adds 31525 (divide) and
    // leaves out the preset manager.
    std::vector<MenuItemDef> setup = {
        I(PrefCmd::Preferences, "ids_menu_preferences"),
        P("ids_grids",
          {I(31000, "ids_menu_nogrids"), I(30999, "ids_menu_autogrids"),
           I(31001, "ids_menu_manualgrids"), I(30979, "ids_menu_removegrids"), Sep(),
           I(31522, "ids_menu_addpreset"), P("ids_menu_gridpresets", {I(30210, "ids_na")}), Sep(),
           I(PrefCmd::GridSettings, "ids_menu_settings"),
           I(PrefCmd::GridPresetManager, "ids_menu_presetman")}),
        Sep(),
        I(31174, "ids_toolbarcustomize"),
        I(Cmd::ToolbarReset, "ids_menu_toolbarreset"),
        Sep(),
        I(30236, "ids_menu_overlay"),
        I(30985, "ids_menu_watermark"),
        P("ids_menu_watermarkplace",
          {I(31051, "ids_menu_watermove"), I(31052, "ids_menu_watermovezero"), Sep(),
           I(31049, "ids_menu_waterrotate"), I(31050, "ids_menu_waterrotatezero")}),
    };
    // Command 30844 is the same in both editions and only its caption differs. MainToolbarTips
    // makes the same distinction for the button's tip, so the two should be changed together.
    std::vector<MenuItemDef> capture = {
        I(30835, "ids_menu_capture"),
        I(30823, "ids_videostartrecord"),
        I(31452, "ids_batchrecord"),
        I(30844, astronomy ? "ids_startacapture" : "ids_videostarttimelapse"),
        I(31246, "ids_menu_freeze"),
        Sep(),
        I(30201, "ids_startbroadcast"),
        Sep(),
        I(30502, "ids_menu_recordfolder"),
        I(30501, "ids_menu_imagefolder"),
        Sep(),
        I(30253, "ids_menu_stacking"),
        I(31055, "ids_menu_diagnose"),
    };
    // Starts empty, so that the entries of one edition can come first and the shared ones follow
    // in a single block.
    std::vector<MenuItemDef> process;
    if (!astronomy) {
        // Images of one size side by side (the thumbnails window has it too).
        process.push_back(I(Cmd::Compare, "ids_menu_compare"));
        process.push_back(Sep());
    }
    const std::vector<MenuItemDef> processing = {
        I(31078, "ids_menu_edf"),
        I(30244, "ids_menu_stitch"),
        I(30261, "ids_menu_hdr"),
        P("ids_menu_fromfiles",
          {I(31720, "ids_menu_edffiles"), I(31721, "ids_menu_stitchfiles"),
           I(31722, "ids_menu_hdrfiles")}),
        I(30920, "ids_menu_mosaic"),
        Sep(),
        I(30905, "ids_menu_filter"),
        I(30904, "ids_menu_autocorrection"),
        P("ids_menu_filters",
          {I(30263, "ids_menu_nlm"), I(31524, "ids_menu_bm3d"), I(30264, "ids_menu_bilateral"),
           I(31444, "ids_menu_awf"), Sep(), I(31400, "ids_menu_clahe"), I(30955, "ids_menu_llc"),
           I(31021, "ids_menu_decolor"), Sep(), I(31401, "ids_menu_laplacian"),
           I(31403, "ids_menu_unsharp"), I(30781, "ids_menu_eps"),
           I(30782, "ids_menu_detailenhance"), Sep(), I(31445, "ids_menu_amsr"),
           I(31449, "ids_menu_deinterlace")}),
        Sep(),
        I(31409, "ids_menu_colorcomposite"),
        I(31663, "ids_menu_dyeing"),
        I(31408, "ids_menu_dyelist"),
    };
    // Appending after the optional part keeps Compare and its separator on top; in the astronomy
    // edition the menu begins directly with ids_menu_edf.
    process.insert(process.end(), processing.begin(), processing.end());
    // Two things are easy to mistake here. 30954 has the same caption key as 31451 in the View
    // menu but is a different command. 31400 is the very command listed as ids_menu_clahe under
    // Filters, shown here under another caption, so disabling or changing it affects both entries.
    std::vector<MenuItemDef> analysis = {
        I(30954, "ids_histogram"),      I(30916, "ids_menu_profile"),
        I(30915, "ids_menu_surfaceplot"), I(30908, "ids_menu_binary"),
        I(31400, "ids_menu_equalize"),  Sep(),
        I(31002, "ids_menu_calibrate"), I(31399, "ids_menu_graycalibration"),
    };
    // The templates popup holds a single ids_none entry, which also keeps its child list from
    // being empty.
    std::vector<MenuItemDef> tools = {I(31516, "ids_report"),
                                      P("ids_menu_reporttemplates", {I(30650, "ids_none")}),
                                      I(31478, "ids_external")};
    // 30432 and 31477 are also in the tab menu from TabMenuItems, under the same captions.
    std::vector<MenuItemDef> window = {
        I(30208, "ids_menu_closeall"),
        I(30432, "ids_menu_closetemp"),
        I(31477, "ids_menu_activatevideo"),
        Sep(),
        I(Cmd::WindowsDialog, "ids_menu_windows"),
    };
    std::vector<MenuItemDef> help = {I(57667, "ids_menu_helpcontents"), Sep(),
                                     I(57664, "ids_menu_about")};

    // Returns before the Measure and Count lists are built, so ToolItems() does not run for the
    // astronomy edition.
    if (astronomy)
        return {P("ids_menu_file", file),       P("ids_menu_edit", edit),
                P("ids_menu_view", view),       P("ids_menu_image", image),
                P("ids_menu_setup", setup),     P("ids_menu_capturepopup", capture),
                P("ids_menu_process", process), P("ids_menu_analysis", analysis),
                P("ids_menu_tools", tools),     P("ids_menu_window", window),
                P("ids_menu_help", help)};

    // The drawing tools come first, in the order of the view's command table, and the fixed
    // entries are added behind them. A tool added to that table shows up here without a change in
    // this function.
    std::vector<MenuItemDef> measure = ToolItems();
    measure.push_back(Sep());
    measure.push_back(I(31439, "ids_menu_scalebar"));
    measure.push_back(Sep());
    const std::vector<MenuItemDef> rest = {
        I(30862, "ids_menu_measureoptions"),
        I(30233, "ids_menu_angleunit"),
        I(Cmd::Magnification, "ids_menu_magnification"),
        Sep(),
        I(30860, "ids_menu_measuresheet"),
        I(30859, "ids_menu_layer"),
        I(30989, "ids_menu_measureprops"),
        Sep(),
        P("ids_menu_layerpopup",
          {I(30505, "ids_menu_layernew"), I(30503, "ids_menu_layerrename"),
           I(31105, "ids_menu_layerremove"), I(31104, "ids_menu_layershowhide"),
           I(31106, "ids_menu_layercurrent"), Sep(), I(31579, "ids_menu_combine"),
           I(31580, "ids_menu_uncombine"), Sep(), I(31587, "ids_menu_msmimport"),
           I(31588, "ids_menu_msmexport")}),
    };
    measure.insert(measure.end(), rest.begin(), rest.end());
    // 31671 is also in the View menu of this edition, so both entries run the same command.
    std::vector<MenuItemDef> count = {I(31672, "ids_menu_countauto"), I(30237, "ids_menu_countmanual"),
                                      I(31266, "ids_roi"),
                                      Sep(), I(31671, "ids_objcount")};
    // Same order as the astronomy bar, with Measure put in after Capture and Count after Analysis.
    return {P("ids_menu_file", file),         P("ids_menu_edit", edit),
            P("ids_menu_view", view),         P("ids_menu_image", image),
            P("ids_menu_setup", setup),       P("ids_menu_capturepopup", capture),
            P("ids_menu_measure", measure),   P("ids_menu_process", process),
            P("ids_menu_analysis", analysis), P("ids_menu_count", count),
            P("ids_menu_tools", tools),       P("ids_menu_window", window),
            P("ids_menu_help", help)};
}

// An image tab gets 14 entries and any other tab 8: nine or three of its own, then a separator and
// the four tab-group commands. The commands missing from the shorter list deal with a file or with
// temporary images.
std::vector<MenuItemDef> TabMenuItems(bool imageFrame)
{
    // Both branches name the vector type because a bare brace list cannot be an operand of the
    // conditional operator.
    std::vector<MenuItemDef> items =
        imageFrame ? std::vector<MenuItemDef>{I(31101, "ids_menu_close"),
                                              I(31097, "ids_menu_closeallbutthis"),
                                              I(30432, "ids_menu_closetemp"),
                                              I(31477, "ids_menu_activatevideo"),
                                              I(31190, "ids_menu_fileprops"),
                                              I(31662, "ids_menu_rename"),
                                              I(31098, "ids_menu_copypath"),
                                              I(31099, "ids_menu_browsefolder"),
                                              I(31100, "ids_menu_openfolder")}
                   : std::vector<MenuItemDef>{I(31101, "ids_menu_close"),
                                              I(31097, "ids_menu_closeallbutthis"),
                                              I(31477, "ids_menu_activatevideo")};
    // The tab-group commands; the frame leaves out those its groups do not allow.
    items.insert(items.end(), {Sep(), I(Cmd::NewHorzTabGroup, "ids_menu_newhtabgroup"),
                               I(Cmd::NewVertTabGroup, "ids_menu_newvtabgroup"),
                               I(Cmd::MoveToNextTabGroup, "ids_menu_nexttabgroup"),
                               I(Cmd::MoveToPrevTabGroup, "ids_menu_prevtabgroup")});
    return items;
}

// Gives the context menu of one status bar pane. An empty list means the pane has no menu, which
// is the result for unknown panes and, in the astronomy edition, for pane 31259.
std::vector<MenuItemDef> StatusPaneMenuItems(uint32_t paneId, bool astronomy)
{
    switch (paneId) {
    // The file commands of the image tab menu, without closing and renaming.
    case 149:
        return {I(31190, "ids_menu_fileprops"), I(31098, "ids_menu_copypath"),
                I(31099, "ids_menu_browsefolder"), I(31100, "ids_menu_openfolder")};
    // Fixed steps first and fits last, the reverse of the Zoom popup; zooming in and out is left
    // to that popup.
    case 152:
        return {I(31384, "ids_menu_zoom10"),
                I(31385, "ids_menu_zoom20"),
                I(31176, "ids_menu_zoom25"),
                I(31177, "ids_menu_zoom50"),
                I(31178, "ids_menu_zoom75"),
                I(31179, "ids_menu_zoom100"),
                I(31180, "ids_menu_zoom150"),
                I(31181, "ids_menu_zoom200"),
                I(31182, "ids_menu_zoom300"),
                I(31183, "ids_menu_zoom400"),
                Sep(),
                I(31185, "ids_menu_fitwidth"),
                I(31186, "ids_menu_fitheight"),
                I(31187, "ids_menu_fitwindow")};
    case 31259:
        if (astronomy)
            return {};
        // UnitCustomise borrows the caption key ids_toolbarcustomize. That key lies outside
        // "ids_menu_", so MenuItemCaption doubles its ampersands and the entry gets no shortcut
        // letter.
        return {P("ids_unit", {I(Cmd::LengthUnitFirst, "ids_pixel"), Sep(),
                               I(Cmd::UnitCustomise, "ids_toolbarcustomize"), Sep(),
                               I(Cmd::AngleUnitOptions, "ids_menu_angleunit")}),
                Sep(),
                I(31000, "ids_menu_nogrids"),
                I(30999, "ids_menu_autogrids"),
                I(31001, "ids_menu_manualgrids"),
                I(31525, "ids_menu_divide"),
                I(30979, "ids_menu_removegrids"),
                Sep(),
                I(31522, "ids_menu_addpreset"),
                P("ids_menu_gridpresets", {I(Cmd::GridPresetFirst, "ids_na")}),
                Sep(),
                I(PrefCmd::GridSettings, "ids_menu_settings")};
    default:
        return {};
    }
}

// Returns a plain array that ends with a {0, nullptr} entry; the caller gets no length and must
// stop there. The pointer stays valid until the program ends, because it leads into static vectors
// that do not change once built.
const ToolTipEntry* MainToolbarTips(bool astronomy)
{
    // One table in command order; only the time-lapse entry differs between the editions.
    static const auto make = [](const char* timeLapseKey) {
        // Ids may share a key, as 30927 and 31447 do with ids_circle. New entries belong before
        // the closing {0, nullptr}: anything after it would not be reached by a walk that stops
        // there.
        return std::vector<ToolTipEntry>{
            {30864, "ids_toolbarselect"},
            {31661, "ids_parallel"},
            {30927, "ids_circle"},
            {30932, "ids_arc"},
            {30933, "ids_annulus"},
            {30771, "ids_browse"},
            {30774, "ids_toolbarrectselect"},
            {30775, "ids_toolbartrack"},
            {30944, "ids_vertical"},
            {30947, "ids_twocircles"},
            {30849, "ids_angle"},
            {1261, "ids_curve"},
            {30854, "ids_rect"},
            {30856, "ids_ellipse"},
            {30857, "ids_polygon"},
            {30858, "ids_text"},
            {31002, "ids_calibrate"},
            {30248, "ids_quicksave"},
            {30980, "ids_zoom"},
            {31075, "ids_beilv"},
            {30232, "ids_unit"},
            {31017, "ids_line"},
            {31475, "ids_line3p"},
            {31078, "ids_edf"},
            {30261, "ids_hdr"},
            {31399, "ids_toolbargray"},
            {30244, "ids_stitch"},
            {31441, "ids_toolbarcrosshair"},
            {31447, "ids_circle"},
            {31450, "ids_toolbarcirclehole"},
            {57601, "ids_open"},
            {57603, "ids_save"},
            {31402, "ids_toolbar_st4"},
            {31446, "ids_sernext"},
            {31448, "ids_serprev"},
            {31452, "ids_batchrecord"},
            {31107, "ids_preferences"},
            {30844, timeLapseKey},
            {31453, "ids_histogram"},
            {31456, "ids_target"},
            {31457, "ids_toolbargoto"},
            {31458, "ids_toolbarcenter"},
            {31439, "ids_scalebar"},
            {31474, "ids_arrow"},
            {31476, "ids_thumbnail"},
            {31022, "ids_imagetype"},
            {31478, "ids_external"},
            {31516, "ids_report"},
            {31597, "ids_pause"},
            {31620, "ids_custommo"},
            {0, nullptr},
        };
    };
    // Both tables are built on the first call, whichever edition is asked for, and later calls
    // only pick one. The entries keep bare pointers to the keys, which works because every key is
    // a string literal.
    static const std::vector<ToolTipEntry> astro = make("ids_autocapture");
    static const std::vector<ToolTipEntry> micro = make("ids_tl");
    return astronomy ? astro.data() : micro.data();
}

// Answers from fixed knowledge alone: two id ranges and a list of single commands. It does not
// look at the menu tables, so adding an entry to FrameMenu does not change the answer; the id has
// to be added here as well.
bool IsFrameCommandBuilt(uint32_t id)
{
    // The upper end is excluded: with a count of 10, offsets 0 to 9 belong to the range and offset
    // 10 does not.
    if (id >= Cmd::ExtraProgramFirst && id < Cmd::ExtraProgramFirst + Cmd::ExtraProgramCount)
        return true;
    // Here the upper end is included, since LengthUnitLast is itself an id of the range.
    if (id >= Cmd::LengthUnitFirst && id <= Cmd::LengthUnitLast)
        return true;
    // Cmd and PrefCmd ids share one number space. Two names with the same value would be a
    // duplicate case label, so a clash among the ids listed here stops the build.
    switch (id) {
    case Cmd::AppExit:
    case Cmd::PaneCamera:
    case Cmd::PaneFolders:
    case Cmd::PaneUndo:
    case Cmd::PaneHistogram:
    case Cmd::PaneHistogramButton:
    case Cmd::PaneCount:
    case Cmd::CloseAll:
    case Cmd::Close:
    case Cmd::CloseAllButThis:
    case Cmd::ClearThumbnailCache:
    case Cmd::TargetBox:
    case Cmd::DbDrop:
    case Cmd::DbDisconnect:
    case PrefCmd::Preferences:
    case PrefCmd::GridSettings:
    case PrefCmd::CameraPaneMisc:
    case PrefCmd::GridPresetManager:
    case Cmd::ZoomBox:
    case Cmd::UnitBox:
    case Cmd::MagnificationBox:
    case Cmd::OpenUrl:
    case Cmd::VideoOverlay:
    case Cmd::AutoCorrection:
    case Cmd::Magnification:
    case Cmd::UnitCustomise:
    case Cmd::MeasureOptions:
    case Cmd::AngleUnitOptions:
    case Cmd::CustomizeToolbar:
    case Cmd::ToolbarReset:
    case Cmd::WindowsDialog:
    case Cmd::RecordFolder:
    case Cmd::ImageFolder:
    case Cmd::GoToFolder:
        return true;
    default:
        return false;
    }
}
