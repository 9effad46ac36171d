// The EDF settings wizard: the images (over open images only), the fusion method and its
// values, the frame alignment; every choice is kept in the profile.
#pragma once

#include "multiimage/edf/EdfTypes.h"
#include "multiimage/wnd/ImagePickLists.h"

#include <QWizard>

#include <vector>

// Who runs the sheet: image files (0), the open images (1, with a selection page), or images
// the caller chose (2).
enum EdfSheetMode { EdfSheetFiles = 0, EdfSheetOpenImages = 1, EdfSheetChosenImages = 2 };

class CEdfPropertySheet : public QWizard {
public:
    enum PageId { SelectPage = 0, MethodPage, PydPage, AlignPage, FmPage };

    CEdfPropertySheet(EdfSheetMode mode, std::vector<PickImage> sources = {},
                      QWidget* parent = nullptr);

    int method() const { return m_method; }
    int alignment() const { return m_alignment; }
    const EdfParams& params() const { return m_params; }
    // Mode 1: the chosen images in the chosen list's order.
    const std::vector<PickImage>& chosenImages() const { return m_chosen; }

    int nextId() const override;

private:
    EdfSheetMode m_mode;
    int m_method = 0;
    int m_alignment = 0;
    EdfParams m_params{};
    std::vector<PickImage> m_chosen;
};
