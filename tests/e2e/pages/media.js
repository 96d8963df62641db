// Asks the window `w` for the camera and the microphone; the outcome is
// "granted <kinds>", "denied <error>" or "unavailable" (nothing to ask with).
window.askForDevices = async function (w) {
  var devices = w.navigator.mediaDevices;
  if (!devices || typeof devices.getUserMedia !== "function") return "unavailable";
  try {
    var stream = await devices.getUserMedia({ audio: true, video: true });
    var kinds = stream.getTracks().map(function (t) { t.stop(); return t.kind; }).sort();
    return "granted " + kinds.join(",");
  } catch (e) {
    return "denied " + e.name;
  }
};
