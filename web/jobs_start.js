// The start of the jobs worker (vessamire_jobs.js, linked in before its runtime). The worker
// fetches and instantiates its own module here: the runtime's loader, when that fails, only
// rejects a promise that no one in the worker hears, and the page would wait for its job for
// ever. A module that does not download or does not start tells the page instead, in a message
// of its own shape (web_host.cpp's vh_watch_worker listens for it).
Module["instantiateWasm"] = function (imports, receiveInstance) {
  var name = "vessamire_jobs.wasm";
  var reason = function (e) {
    return e && e.message ? e.message : String(e);
  };
  var failed = function (why) {
    postMessage({ vessamireJobsFailed: why });
  };
  fetch(name, { credentials: "same-origin" })
    .then(function (reply) {
      if (!reply.ok) throw new Error("HTTP " + reply.status);
      return reply.arrayBuffer();
    })
    .then(
      function (bytes) {
        return WebAssembly.instantiate(bytes, imports)
          .then(function (made) {
            receiveInstance(made.instance, made.module);
          })
          .catch(function (e) {
            failed(name + " did not start (" + reason(e) + ")");
          });
      },
      function (e) {
        failed(name + " did not download (" + reason(e) + ")");
      });
  return {};
};
