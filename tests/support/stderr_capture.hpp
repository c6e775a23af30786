#pragma once
// What the code under test writes to standard error, through GoogleTest's
// capture.

#include <gtest/gtest.h>

#include <string>

// Captures standard error while it lives. The capture ends with the object,
// so a failed ASSERT cannot leave it on for the next case (GoogleTest allows
// one at a time).
class stderr_capture {
public:
    stderr_capture() { ::testing::internal::CaptureStderr(); }
    ~stderr_capture() { text(); }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;

    // Everything captured; the first call ends the capture.
    const std::string& text()
    {
        if (!taken_) {
            text_ = ::testing::internal::GetCapturedStderr();
            taken_ = true;
        }
        return text_;
    }

private:
    bool taken_ = false;
    std::string text_;
};
