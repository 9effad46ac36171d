// The stitch settings wizard (projection, seams, exposure and matching options, kept in the
// profile section Stitch), with an image page in front when stitching open images, and the
// HDR image dialog.
#pragma once

#include "multiimage/fusion/FusionRules.h"
#include "multiimage/wnd/ImagePickLists.h"

#include <QDialog>
#include <QWizard>

#include <vector>

// The options as the profile holds them (clamped), and their write-back.
StitchOptions ReadStitchOptions(int32_t mode = 0);
void WriteStitchOptions(const StitchOptions& options);

class CStitchPropertySheet : public QWizard {
public:
    enum PageId { ImagePage = 0, Option1Page, Option2Page };
    // With sources, the image page comes first and Finish needs two chosen images.
    explicit CStitchPropertySheet(std::vector<PickImage> sources = {}, QWidget* parent = nullptr);

    const StitchOptions& options() const { return m_options; }
    const std::vector<PickImage>& chosenImages() const { return m_chosen; }

private:
    StitchOptions m_options;
    std::vector<PickImage> m_chosen;
};

// The images of an HDR over open images: OK needs more than one chosen image, all of one size.
class CHdrDlg : public QDialog {
public:
    explicit CHdrDlg(std::vector<PickImage> sources, QWidget* parent = nullptr);
    const std::vector<PickImage>& chosenImages() const { return m_lists->chosen(); }
    ImagePickLists* lists() const { return m_lists; }

private:
    ImagePickLists* m_lists;
};
