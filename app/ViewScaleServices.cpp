// The image views' pixel-scale services the application installs.
#include "app/ViewScaleServices.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MagnificationTable.h"
#include "measure/shapes/ValueFormat.h"
#include "ui/widgets/ResDlg.h"
#include "view/ViewServices.h"

namespace {

// Copies every slot of LengthUnits, unused ones included, and passes the in-use state along as a
// flag. The lengthUnits service below instead lists only the slots in use.
std::vector<ResUnit> UnitTable()
{
    std::vector<ResUnit> units;
    for (const LengthUnit& u : LengthUnits)
        units.push_back(
            {UnitText(u.name, std::size(u.name)), UnitSymbol(u), u.ratio, u.inUse != 0});
    return units;
}

} // namespace

void InstallViewScaleServices(RegistryProfile* profile)
{
    ViewServices& s = TheViewServices();
    // The lambda keeps the bare profile pointer, so the profile must outlive the installed
    // service. On cancel it returns false and leaves chosen untouched.
    s.askPixelScale = [profile](double current, double& chosen, QWidget* owner) {
        ResDlgSetup setup;
        setup.units = UnitTable();
        const int32_t n = CountMagnificationsInUse();
        // The count serves as an upper index, so the entries in use must fill the table from slot
        // 0 without gaps.
        for (int32_t i = 0; i < n; ++i) {
            const MagnificationEntry& e = Magnifications[size_t(i)];
            // An entry that cannot calibrate is not offered.
            if (UsableResolution(e.resolution))
                setup.magnifications.push_back({MagnificationName(e), e.resolution});
        }
        setup.precision = CurrentPrecision();
        setup.profile = profile;
        CResDlg dlg(current, std::move(setup), owner);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        chosen = dlg.resolution();
        return true;
    };
    s.lengthUnits = [] {
        std::vector<ViewLengthUnit> units;
        // Positions in this list equal slots of LengthUnits, which lets the index from
        // currentLengthUnit be applied to it directly.
        const int32_t n = CountUnitsInUse();
        for (int32_t k = 0; k < n; ++k) {
            const LengthUnit& u = LengthUnits[size_t(k)];
            units.push_back({UnitText(u.name, std::size(u.name)), UnitSymbol(u), u.ratio});
        }
        return units;
    };
    // The global is read at each call, so a later change of unit is seen without installing again.
    s.currentLengthUnit = [] { return CurrentLengthUnit; };
    s.setCurrentLengthUnit = [](int32_t index) { SetCurrentUnit(index); };
    s.pixelScaleTextSetup = [] {
        PixelScaleTextSetup setup;
        setup.decimals = CurrentPrecision();
        // For slot 0, or an index outside the table, the ratio and abbreviation keep the defaults
        // of PixelScaleTextSetup.
        if (CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots) {
            const LengthUnit& u = LengthUnits[size_t(CurrentLengthUnit)];
            setup.unitRatio = u.ratio;
            setup.unitAbbreviation = UnitSymbol(u);
        }
        // Unlike the dialog's list, this one keeps entries without a usable resolution, so its
        // positions match the slots of Magnifications.
        const int32_t n = CountMagnificationsInUse();
        for (int32_t i = 0; i < n; ++i) {
            const MagnificationEntry& e = Magnifications[size_t(i)];
            setup.magnifications.push_back({MagnificationName(e), e.resolution});
        }
        setup.activeMagnification = ActiveMagnification;
        return setup;
    };
}
