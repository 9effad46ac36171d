// Test fixtures for network streams: small lossless video files written with FFmpeg's encoders,
// and a loopback HTTP server that serves one file and stops with its owner.
#pragma once

#include <opencv2/core.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Raw BGR frames in an AVI: frame i has every channel on a different ramp.
bool WriteRawVideo(const std::filesystem::path& path, int width, int height, int frames, int fps);
// Every frame OpenCV decodes from the file, BGR top-down.
std::vector<cv::Mat> PeerFrames(const std::filesystem::path& path);

// A loopback port the system had free a moment ago, with nobody listening there now.
uint16_t ClosedLoopbackPort();

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::filesystem::path file);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    bool ok() const { return m_listen >= 0; }
    std::string url() const;
    uint16_t port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    void Serve();
    std::filesystem::path m_file;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
