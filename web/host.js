// The page's half of the browser host (src/platform/web/web_host.cpp calls
// these): the canvas, Web Audio and the sounds, local storage, the download
// link and the file input. The page's loader (index.html) runs it once the
// game's files are in.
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
  // The sounds are fetched once the game's own files are in, so they never
  // share the link with what the intro waits for, and decoded as each arrives.
  // One asked for before it is decoded is not heard (as with no audio device);
  // the music starts late instead, if it is still wanted by then.
  const buffers = {};
  let wantedMusic = null;
  const arrivals = SOUNDS.map((name) => {
    const bytes = fetch("sounds/" + name + ".ogg").then((reply) => {
      if (!reply.ok) throw new Error("HTTP " + reply.status);
      return reply.arrayBuffer();
    });
    bytes
      .then(async (b) => {
        const context = await audioReady;
        if (!context) return;
        buffers[name] = await context.decodeAudioData(b);
        if (wantedMusic && wantedMusic.name === name && !music) VessamireHost.playMusic(name, wantedMusic.volume);
      })
      .catch((e) => log("sound " + name + ": " + e));
    return bytes;
  });

  // Installable and playable offline (sw.js keeps this build's files): set up
  // once the sounds are in, so its own downloads never slow the game's.
  Promise.allSettled(arrivals).then(() => {
    if (!("serviceWorker" in navigator) || !window.VESSAMIRE_BUILD) return;
    navigator.serviceWorker.register("sw.js").catch((e) => log("offline copy: " + e));
  });

  // Browsers start sound only after a gesture, and only once it counts as one:
  // a finger's press does not, its lift does (resuming earlier is refused with
  // a warning in the console).
  let unlocked = false;
  const unlock = () => {
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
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
  ["keydown", "mousedown", "pointerup", "touchend", "click"].forEach((t) => window.addEventListener(t, unlock, true));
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

  let gamePicture = null, placed = null;
  let picture = null, pictureContext = null, image = null, context = null;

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

    // What the page's loading screen counted: all in by the time the game runs.
    bytesTotal: () => (window.VessamireLoader ? VessamireLoader.bytesTotal() : 1),
    bytesLoaded: () => (window.VessamireLoader ? VessamireLoader.bytesLoaded() : 1),

    // The picture at `scale` device pixels a pixel with its corner at (x, y) of a
    // page sw x sh device pixels large; the canvas is sized in device pixels and
    // clipped to the page, so no pixel is stretched and the page never scrolls.
    present(pixels, w, h, x, y, scale, sw, sh) {
      if (!picture || picture.width !== w || picture.height !== h) {
        picture = document.createElement("canvas");
        picture.width = w;
        picture.height = h;
        pictureContext = picture.getContext("2d");
        image = pictureContext.createImageData(w, h);
      }
      image.data.set(pixels);
      pictureContext.putImageData(image, 0, 0);
      const c = screen();
      const cw = Math.max(1, Math.min(w * scale, sw - x)), ch = Math.max(1, Math.min(h * scale, sh - y));
      if (c.width !== cw || c.height !== ch || !context) {
        c.width = cw;
        c.height = ch;
        context = c.getContext("2d");
      }
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, w * scale, h * scale);
      const r = window.devicePixelRatio || 1;
      const css = { left: x / r + "px", top: y / r + "px", width: cw / r + "px", height: ch / r + "px" };
      for (const k in css) if (c.style[k] !== css[k]) c.style[k] = css[k];
      placed = { left: x / r, top: y / r, per: scale / r, w, h };
      if (window.VessamireLoader) VessamireLoader.started = true;
      if (gamePicture === null) {
        gamePicture = performance.now();
        setTimeout(startAudio, 0);
      }
    },
    // Where the picture is (CSS pixels) and how many CSS pixels a pixel takes; for the tests.
    placement: () => placed,
    // The page's first picture is its loading screen's.
    firstPicture: () => (window.VessamireLoader ? VessamireLoader.firstPicture : gamePicture),
    gamePicture: () => gamePicture,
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
    // Text pasted into the page (Ctrl+V): the game asked for it on the key.
    watchPaste() {
      document.addEventListener("paste", (e) => {
        if (typeof Module === "undefined" || !Module.calledRun || !e.clipboardData) return;
        const text = e.clipboardData.getData("text/plain");
        if (!text) return;
        e.preventDefault();
        const bytes = new TextEncoder().encode(text.slice(0, 100000));
        const p = Module._malloc(bytes.length + 1);
        Module.HEAPU8.set(bytes, p);
        Module.HEAPU8[p + bytes.length] = 0;
        Module._vessamire_pasted(p);
        Module._free(p);
      });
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
    // A copy made on a click: the asynchronous clipboard where the page may use it, else a
    // selected text area and the copy command.
    copyText(text) {
      if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(text).catch((e) => log("clipboard: " + e));
        return true;
      }
      const area = document.createElement("textarea");
      area.value = text;
      area.setAttribute("readonly", "");
      area.style.position = "fixed";
      area.style.opacity = "0";
      document.body.appendChild(area);
      area.select();
      let ok = false;
      try {
        ok = document.execCommand("copy");
      } catch (e) {
        ok = false;
      }
      area.remove();
      return ok;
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
      wantedMusic = { name, volume };
      music = source(name, volume);
      if (!music) return;
      music.node.loop = true;
      music.node.start(0);
    },
    musicVolume(volume) {
      if (wantedMusic) wantedMusic.volume = volume;
      if (music) ramp(music.gain, volume);
    },
    stopMusic() {
      wantedMusic = null;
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
window.VessamireHost.watchPaste();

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
