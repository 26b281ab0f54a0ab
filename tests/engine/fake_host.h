/*
 * Presented frames, cursor shapes, log tags and pump calls land in public members that a test
 * reads back, while time, randomness and audio give fixed answers so that runs repeat exactly. A
 * test queues closures, and pumpEvents later hands each of them the engine. Stores are made on
 * first request and kept by name, with their written text held in memory. File dialogs answer from
 * inside the call itself, whereas an httpGet callback is dropped and never runs.
 */
#pragma once
// A host for engine unit tests: no window, no disk, no network. It records
// what the engine asks of it and runs queued events when the engine pumps.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/engine.h"
#include "engine/host.h"

namespace vessamire::test {

class MemoryStore : public Store {
public:
    using Store::Store;
    std::vector<std::string> written;  // each write's text, in order

protected:
    std::optional<std::string> encode() override { return data.dump(); }
    bool write(const std::string& text) override {
        written.push_back(text);
        return true;
    }
};

class FakeHost : public Host {
public:
    // Runs at the next pumpEvents, in order, then is forgotten.
    void queue(std::function<void(Engine&)> event) { events_.push_back(std::move(event)); }

    int stageWidth() const override { return 120; }
    int stageHeight() const override { return 100; }
    std::string manufacturer() const override { return "test"; }
    std::string osDescription() const override { return "test"; }

    void pumpEvents(Engine& engine) override {
        calls.push_back("pump");
        // The batch is moved out before it runs, so an event that queues another adds it to the
        // emptied events_ for the next pump. Running events_ directly would let push_back
        // invalidate the loop's iterators.
        auto evs = std::move(events_);
        events_.clear();
        for (auto& e : evs) e(engine);
    }
    void present(const Bitmap& screen, int scale) override {
        calls.push_back("present");
        lastPresented = screen;
        lastScale = scale;
    }
    void setCursor(const std::string& shape) override {
        calls.push_back("cursor");
        cursor = shape;
    }

    void writeFlushedStores() override {
        for (auto& [name, s] : stores_) s->writeFlushed();
    }
    Store& store(const std::string& name) override {
        // operator[] leaves a null pointer under a new name, which the next line fills. Nothing
        // erases entries and the map owns each store through a pointer, so returned references
        // stay valid as long as the host.
        auto& s = stores_[name];
        if (!s) s = std::make_unique<MemoryStore>(name);
        return *s;
    }
    void httpGet(const std::string&, std::function<void(const HttpResult&)>) override {}
    void openUrl(const std::string&) override {}
    void saveFileDialog(const std::string&, std::string, std::function<void(bool)> done) override { done(false); }
    void openFileDialog(std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }

    bool soundAvailable() const override { return false; }
    int playSound(const std::string&, double, int, double) override { return -1; }
    void setChannelVolume(int, double) override {}
    void stopChannel(int) override {}
    bool channelPlaying(int) const override { return false; }
    void playMusic(const std::string&, double) override {}
    void setMusicVolume(double) override {}
    void stopMusic() override {}

    double nowMs() const override { return 0; }
    double random() override { return 0.5; }
    void log(const std::string& tag) override { logged.push_back(tag); }

    std::vector<std::string> calls;
    std::vector<std::string> logged;
    Bitmap lastPresented;
    int lastScale = 0;
    std::string cursor;

private:
    std::vector<std::function<void(Engine&)>> events_;
    std::map<std::string, std::unique_ptr<MemoryStore>> stores_;
};

}  // namespace vessamire::test
