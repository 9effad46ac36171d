// The filter sheet's kernel page: the user's convolution kernels and structuring elements, kept
// in their files, edited, added and deleted here, applied with passes and strength.
#pragma once

#include "imageops/KernelList.h"
#include "imageops/wnd/FilterPage.h"

class QLabel;
class QListWidget;
class QPushButton;

class CKerPage : public CFilterPage {
public:
    CKerPage(FilterPageHost& host, QWidget* parent = nullptr);
    Filter FilterNow() const override;
    const KernelPageSettings& settings() const { return m_settings; }

    const KernelList& convolutionKernels() const { return m_convolution; }
    const KernelList& structuringElements() const { return m_elements; }
    QListWidget* list() const { return m_list; }
    QButtonGroup* typeGroup() const { return m_types; }
    QButtonGroup* operationGroup() const { return m_operations; }
    QGroupBox* operationBox() const { return m_operationBox; }
    CNumberBox* passesBox() const { return m_passes; }
    CNumberBox* strengthBox() const { return m_strength; }

    // The list's buttons.
    void OnConvolutionType();
    void OnMorphologicalType();
    void OnEditKernel();
    void OnNewKernel();
    void OnDeleteKernel();

    // The files: both lists read (defaults where a file is missing), both written.
    void ReadKernelFiles();
    void WriteKernelFiles();

protected:
    bool TakeControls(bool check) override;
    void ShowSettings() override;
    void SaveSettings() override;
    void UpdateControlStates() override;
    void Initialise() override;
    // The page writes its values when it is left or closed, not at every change.
    bool SavesOnChange() const override { return false; }

private:
    KernelList& ListInUse();
    int32_t& PositionInUse();
    void FillList();
    // Runs the editor on a kernel of the list in use (none: a new one).
    void RunEditor(const OwnedKernel* kernel);

    KernelPageSettings m_settings;
    KernelList m_convolution;
    KernelList m_elements;
    QButtonGroup* m_types = nullptr;
    QButtonGroup* m_operations = nullptr;
    QGroupBox* m_operationBox = nullptr;
    QListWidget* m_list = nullptr;
    CNumberBox* m_passes = nullptr;
    CNumberBox* m_strength = nullptr;
    QLabel* m_strengthLabel = nullptr;
};
