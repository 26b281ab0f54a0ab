// The page's half of the browser host (src/platform/web/web_host.cpp calls
// these). It starts fetching the game's sounds at once, so the loading screen
// has their bytes to count, and holds the canvas, Web Audio, local storage,
// the download link and the file input.
"use strict";
window.VessamireHost = (function () {
  const SOUNDS = ["rotate", "complete", "music"];
  const screen = () => document.getElementById("screen");
  const log = (text) => {
    console.log("vessamire: " + text);
  };

  // ---- the game's data: the sounds, decoded by the browser
  // The audio context is made once the first picture is up: starting a
  // browser's audio service can hold the page for a noticeable moment.
  let audio = null;
  let audioStarted = false;
  let audioIsReady;
  const audioReady = new Promise((resolve) => {
    audioIsReady = resolve;
  });
  function startAudio() {
    if (audioStarted) return;
    audioStarted = true;
    try {
      audio = new (window.AudioContext || window.webkitAudioContext)();
    } catch (e) {
      log("audio: " + e);
    }
    if (audio && unlocked && !document.hidden) audio.resume().catch(() => {});
    audioIsReady(audio);
  }
  const buffers = {};
  let loaded = 0, total = 0, headers = 0, finished = 0;
  SOUNDS.forEach((name) => {
    let counted = 0, announced = 0;
    fetch("sounds/" + name + ".ogg")
      .then(async (reply) => {
        if (!reply.ok) throw new Error("HTTP " + reply.status);
        announced = Number(reply.headers.get("Content-Length")) || 0;
        total += announced;
        headers++;
        const reader = reply.body.getReader();
        const parts = [];
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          parts.push(value);
          counted += value.length;
          loaded += value.length;
        }
        const bytes = new Uint8Array(counted);
        let at = 0;
        for (const p of parts) {
          bytes.set(p, at);
          at += p.length;
        }
        const context = await audioReady;
        if (context) buffers[name] = await context.decodeAudioData(bytes.buffer);
      })
      .catch((e) => {
        if (!announced) headers++;
        log("sound " + name + ": " + e);
      })
      .finally(() => {
        // Whatever arrived, the sum is now exact for this file.
        total += counted - announced;
        finished++;
      });
  });

  // Browsers start sound only after a gesture: the first one resumes it.
  let unlocked = false;
  const unlock = () => {
    unlocked = true;
    startAudio();
    if (audio && audio.state !== "running" && !document.hidden) audio.resume().catch(() => {});
  };
  // A hidden page runs no frames, so the game's fade-out on losing the focus
  // would wait for its return: a hidden page is silent at once instead.
  document.addEventListener("visibilitychange", () => {
    if (!audio) return;
    if (document.hidden) audio.suspend().catch(() => {});
    else if (unlocked) audio.resume().catch(() => {});
  });
  ["pointerdown", "keydown", "touchend", "mousedown"].forEach((t) => window.addEventListener(t, unlock, true));
  document.addEventListener("contextmenu", (e) => e.preventDefault());

  const channels = new Map();
  let nextChannel = 1;
  let music = null;

  function source(name, volume) {
    const buffer = buffers[name];
    if (!audio || !buffer) return null;
    const node = audio.createBufferSource();
    node.buffer = buffer;
    const gain = audio.createGain();
    gain.gain.value = volume;
    node.connect(gain).connect(audio.destination);
    return { node, gain, playing: true };
  }
  // Short ramps, as the desktop mixer's, so volume steps never click.
  function ramp(gain, volume) {
    gain.gain.setTargetAtTime(volume, audio.currentTime, 0.005);
  }

  let firstPicture = null;
  let image = null, context = null;

  return {
    stageWidth: () => Math.max(1, Math.floor(window.innerWidth * (window.devicePixelRatio || 1))),
    stageHeight: () => Math.max(1, Math.floor(window.innerHeight * (window.devicePixelRatio || 1))),
    text(which) {
      const ua = navigator.userAgent || "";
      if (which === 0) {
        if (/Android/i.test(ua)) return "Android";
        if (/iPhone|iPad|iPod/.test(ua) || (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1))
          return "iOS";
        return navigator.vendor || "Browser";
      }
      if (which === 1) {
        if (/BB10|PlayBook|RIM Tablet/.test(ua)) return "QNX";
        return (navigator.userAgentData && navigator.userAgentData.platform) || navigator.platform || "";
      }
      return String(window.location.href);
    },
    fatal(message) {
      const box = document.getElementById("fatal");
      box.textContent = message;
      box.hidden = false;
    },
    log,

    bytesTotal: () => (headers < SOUNDS.length ? 1e12 : Math.max(total, 1)),
    bytesLoaded() {
      const all = this.bytesTotal();
      // Complete only once every sound is decoded and ready to play.
      return finished === SOUNDS.length ? all : Math.min(loaded, all - 1);
    },

    present(pixels, w, h, left, top, cssW, cssH) {
      const c = screen();
      if (c.width !== w || c.height !== h || !context) {
        c.width = w;
        c.height = h;
        context = c.getContext("2d");
        image = context.createImageData(w, h);
      }
      image.data.set(pixels);
      context.putImageData(image, 0, 0);
      const px = (v) => v + "px";
      if (c.style.left !== px(left)) c.style.left = px(left);
      if (c.style.top !== px(top)) c.style.top = px(top);
      if (c.style.width !== px(cssW)) c.style.width = px(cssW);
      if (c.style.height !== px(cssH)) c.style.height = px(cssH);
      if (firstPicture === null) {
        firstPicture = performance.now();
        setTimeout(startAudio, 0);
      }
    },
    firstPicture: () => firstPicture,
    cursor(button) {
      screen().style.cursor = button ? "pointer" : "default";
    },

    storeGet(key) {
      try {
        return window.localStorage.getItem(key);
      } catch (e) {
        return null;
      }
    },
    storePut(key, text) {
      try {
        window.localStorage.setItem(key, text);
        return true;
      } catch (e) {
        return false;
      }
    },
    // Another tab of the game wrote a store: this one takes it in before its own next write.
    watchStores() {
      window.addEventListener("storage", (e) => {
        if (e.storageArea !== window.localStorage || !e.key || !e.key.startsWith("vessamire:")) return;
        if (typeof Module === "undefined" || !Module.calledRun) return;
        const bytes = new TextEncoder().encode(e.key);
        const p = Module._malloc(bytes.length + 1);
        Module.HEAPU8.set(bytes, p);
        Module.HEAPU8[p + bytes.length] = 0;
        Module._vessamire_store_changed(p);
        Module._free(p);
      });
    },
    storeRemove(key) {
      try {
        window.localStorage.removeItem(key);
      } catch (e) {
        log("store: cannot remove " + key + ": " + e);
      }
    },

    openUrl(url) {
      const tab = window.open(url, "_blank");
      if (!tab) return false;
      tab.opener = null;
      return true;
    },
    saveFile(name, bytes) {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    },
    openFile(request, maxBytes) {
      const input = document.createElement("input");
      input.type = "file";
      input.id = "open-file";
      input.hidden = true;
      // In the page while it is open: some browsers ignore a detached input.
      document.body.appendChild(input);
      let answered = false;
      const answer = (bytes) => {
        if (answered) return;
        answered = true;
        input.remove();
        if (bytes === null) {
          Module._vessamire_file_cancelled(request);
          return;
        }
        const p = Module._malloc(Math.max(1, bytes.length));
        Module.HEAPU8.set(bytes, p);
        Module._vessamire_file_opened(request, p, bytes.length);
        Module._free(p);
      };
      input.addEventListener("change", () => {
        const file = input.files && input.files[0];
        if (!file) return answer(null);
        if (file.size > maxBytes) {
          log("file dialog: " + file.name + " is larger than " + maxBytes + " bytes");
          return answer(null);
        }
        file.arrayBuffer().then((b) => answer(new Uint8Array(b)), () => answer(null));
      });
      input.addEventListener("cancel", () => answer(null));
      input.click();
    },

    soundAvailable: () => audio !== null,
    playSound(name, offsetMs, repeats, volume) {
      const s = source(name, volume);
      if (!s) return -1;
      const duration = s.node.buffer.duration;
      const offset = Math.min(Math.max(0, offsetMs / 1000), duration);
      const times = Math.max(1, repeats);
      if (times > 1) {
        // Every repeat starts again at the offset.
        s.node.loop = true;
        s.node.loopStart = offset;
        s.node.loopEnd = duration;
      }
      if (times > 1e6) s.node.start(0, offset);
      else s.node.start(0, offset, (duration - offset) * times);
      const id = nextChannel++;
      s.node.onended = () => {
        s.playing = false;
      };
      channels.set(id, s);
      return id;
    },
    channelVolume(id, volume) {
      const s = channels.get(id);
      if (s) ramp(s.gain, volume);
    },
    stopChannel(id) {
      const s = channels.get(id);
      if (!s) return;
      s.playing = false;
      try {
        s.node.stop();
      } catch (e) {}
      channels.delete(id);
    },
    channelPlaying: (id) => !!(channels.get(id) && channels.get(id).playing),
    playMusic(name, volume) {
      this.stopMusic();
      music = source(name, volume);
      if (!music) return;
      music.node.loop = true;
      music.node.start(0);
    },
    musicVolume(volume) {
      if (music) ramp(music.gain, volume);
    },
    stopMusic() {
      if (!music) return;
      try {
        music.node.stop();
      } catch (e) {}
      music = null;
    },
    // For the browser tests: what the sound system is doing.
    soundState: () => ({
      context: audio ? audio.state : "none",
      decoded: Object.keys(buffers).sort(),
      channels: channels.size,
      music: music !== null,
    }),
  };
})();
window.VessamireHost.watchStores();

// The game's module reads its settings from here. A game that cannot load
// (no vessamire.wasm, or a page opened from a file the browser will not fetch
// beside) says so on the page instead of leaving it blank.
var Module = window.Module || {};
Module.onAbort = (what) => {
  // The build's own advice is for its developers, not for the player.
  const why = String(what).replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, "");
  window.VessamireHost.fatal(
    "Vessamire could not start: " + why +
      "\nServe this folder from a web server, with vessamire.wasm beside index.html.");
};
window.Module = Module;
