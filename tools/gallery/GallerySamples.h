// Sample data and sample pages for the gallery: a long profile, histograms, a settings tree.
#pragma once

#include "imageops/LivePreview.h"

#include <QString>

#include <vector>

class CTreeOptionsCtrl;
class QWidget;

struct SampleProfile {
    std::vector<int32_t> red, green, blue, luma;
};
// A colour profile of count samples that looks like a line across a stained specimen.
SampleProfile MakeSampleProfile(int count);
// 4 x 2^bitDepth histogram values (grey, red, green, blue) of a plausible image.
std::vector<float> MakeSampleHistogram(int bitDepth);
// Fills a tree with the kinds of options a settings page holds.
void FillSampleTree(CTreeOptionsCtrl* tree);
// Registers gallery pages for every slot of the preferences sheet (each shows its caption and a
// settings tree), so the sheet can be seen before the real pages exist.
void RegisterSamplePreferencePages();

// An image (a colour gradient with a few shapes) for the image operations' dialogs to preview
// on; the target has no view behind it, so their restores fall back to their own copy.
PreviewTarget SamplePreviewTarget();
