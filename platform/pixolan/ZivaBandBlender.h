// The multi-band blender of the stitcher: the warped pictures are summed band by band into one
// Laplacian pyramid, weighted by their (seam-cut) masks, and the pyramid is collapsed into the
// panorama. Every step is short and asks whether to stop, so a cancel is seen at once.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

class ZivaBandBlender {
public:
    // depth: CV_16S for 8-bit pictures, CV_32F for deep ones; bands 0 pastes the pictures
    // inside their masks without blending.
    ZivaBandBlender(int depth, int bands, std::function<bool()> stop);

    // The panorama's rectangle; false when there is no memory for it.
    bool Prepare(const cv::Rect& area);
    // A warped picture (3 channels of the blender's depth) whose top-left corner lies at tl,
    // with its mask (CV_8U, 255 inside). False when stopped.
    bool Feed(const cv::Mat& picture, const cv::Mat& mask, cv::Point tl);
    // The panorama (3 channels of the blender's depth, 0 where no picture reached) and where
    // pictures reached; false when stopped.
    bool Blend(cv::Mat& panorama, cv::Mat& covered);

private:
    int m_depth;
    int m_bands;
    std::function<bool()> m_stop;
    cv::Rect m_final;
    cv::Rect m_area;
    std::vector<cv::Mat> m_laplace; // per level, 3 channels of m_depth
    std::vector<cv::Mat> m_weights; // per level, CV_32F
};
