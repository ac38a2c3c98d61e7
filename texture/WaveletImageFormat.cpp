/*
 * Plugs WaveletFile into the core's image formats as one object that is both subsystem and format.
 * Loading the library registers it with the subsystem manager; Initialize and Terminate then add
 * and remove the extension. Read and Write each use a fresh WaveletFile, so calls share no image
 * state, and turn every ErrorX into a warning.
 */
#include "texture/WaveletImageFormat.h"

#include "platform/core/ErrorX.h"
#include "platform/core/Subsystem.h"
#include "platform/core/Warnings.h"
#include "texture/WaveletFile.h"

#include <memory>
#include <new>

namespace zel {

namespace {

constexpr int kFullReadSupport = 2;
constexpr int kQualityWriteSupport = 1;
const char* const kReaderPrefix = "Moxels NT Reader: ";
const char* const kWriterPrefix = "Moxels NT Writer: ";

class WaveletFormat final : public Subsystem, public ImageFormat {
public:
    const char* GetName() override { return kWaveletSubsystemName; }
    bool Initialize() override {
        AddImageFormat(kWaveletExt, this);
        return true;
    }
    void Terminate() override { RemoveImageFormat(kWaveletExt); }

    int ReadSupport(int) override { return kFullReadSupport; }
    int WriteSupport(int) override { return kQualityWriteSupport; }

    Snap* Read(VirtByteSource* source) override {
        // Declared outside the try block so that the prefix is still in force when the handler
        // issues the warning.
        TempErrorPrefix prefix(kReaderPrefix);
        try {
            WaveletFile file;
            ErrorX e = file.Read(source);
            if (e.FailedQ()) throw e;
            Snap* image = file.Decompress();
            // Decompress gives no reason for a null, so one message covers every cause.
            if (!image) throw ErrorX(kWaveletDecodingFailed);
            return image;
        } catch (const ErrorX& e) {
            AddWarning(e.GetMessage(), false);
            return nullptr;
        }
    }

    bool Write(VirtByteDest* dest, Snap* image, int quality, bool flag) override {
        TempErrorPrefix prefix(kWriterPrefix);
        try {
            WaveletFile file;
            // Must come before Compress, which hands the resulting values to the coder.
            file.SetQuality(quality);
            if (!file.Compress(image, flag)) throw ErrorX(kWaveletCodingFailed);
            ErrorX e = file.Write(dest);
            if (e.FailedQ()) throw e;
            return true;
        } catch (const ErrorX& e) {
            AddWarning(e.GetMessage(), false);
            return false;
        }
    }
};

// Never destroyed: the subsystem manager may still reach it at exit.
WaveletFormat& TheFormat() {
    alignas(WaveletFormat) static unsigned char storage[sizeof(WaveletFormat)];
    static WaveletFormat* const instance = new (storage) WaveletFormat;
    return *instance;
}

Subsystem* gWaveletSubsystem = nullptr;

struct LoadRegistration {
    LoadRegistration() {
        gWaveletSubsystem = &TheFormat();
        // The manager is given the address of the pointer, so the pointer needs static lifetime
        // and is filled in first.
        GetSubsystemManager().Add(&gWaveletSubsystem);
    }
} const gLoadRegistration;

} // namespace

ImageFormat& GetWaveletImageFormat() {
    return TheFormat();
}

} // namespace zel
