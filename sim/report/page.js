"use strict";
// The drive report: the chart of a run over distance or time, the cab and the module's
// decisions at a cursor, and the event log beside it, linked both ways. Everything it shows
// comes from the data corvane-sim wrote into the page; nothing is fetched.
(function () {
  const data = JSON.parse(document.getElementById("drive-data").textContent);
  const $ = (id) => document.getElementById(id);
  const css = getComputedStyle(document.documentElement);
  const colour = (name) => css.getPropertyValue("--" + name).trim();
  const systemColours = [colour("ps"), colour("p"), colour("sn")];
  // The event log's systems, as the data's bits.
  const systems = [
    { bit: 1, name: "Ps" }, { bit: 2, name: "P" }, { bit: 4, name: "Sn" }, { bit: 8, name: "EB" },
    { bit: 16, name: "driver" }, { bit: 32, name: "other" },
  ];
  const SOUND = { silent: -10000, continuous: 0, once: 1, unchanged: 2 };
  const BARS = [18, 19];

  // --- The run's data, decoded ---

  function decode(text, Type) {
    const bin = atob(text);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new Type(bytes.buffer);
  }

  // The index in a list FRAME, VALUE, FRAME, VALUE, ... of the last change at or before FRAME
  // (in pairs), -1 before the first.
  function changeAt(list, frame) {
    let lo = 0, hi = list.length / 2 - 1, found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (list[2 * mid] <= frame) { found = mid; lo = mid + 1; } else hi = mid - 1;
    }
    return found;
  }
  const valueAt = (list, frame) => {
    const k = list ? changeAt(list, frame) : -1;
    return k < 0 ? 0 : list[2 * k + 1];
  };

  // A list of changes as the data writes it (STEP, VALUE, ...: each frame the step from the one
  // before; with STEPS the values too) made FRAME, VALUE, ...
  function addUp(list, steps) {
    let frame = 0, value = 0;
    for (let k = 0; k < list.length; k += 2) {
      frame += list[k];
      list[k] = frame;
      if (steps) { value += list[k + 1]; list[k + 1] = value; }
    }
    return list;
  }

  function prepare(raw) {
    const run = Object.assign({}, raw);
    if (raw.dt !== undefined) {
      const steps = decode(raw.dt, Int16Array);
      run.t = new Int32Array(raw.frames);
      run.t[0] = raw.t0;
      for (let i = 1; i < raw.frames; i++) run.t[i] = run.t[i - 1] + steps[i - 1];
    } else {
      run.t = decode(raw.t, Int32Array);
    }
    run.v = decode(raw.v, Float32Array);
    run.n = raw.frames;
    if (raw.xFromSpeed) {
      // Each place the one before plus the way run since, added up as corvane-sim did.
      run.x = new Float64Array(run.n);
      let x = 0, then = 0;
      for (let i = 0; i < run.n; i++) { x += run.v[i] / 3600 * (run.t[i] - then); then = run.t[i]; run.x[i] = x; }
    } else {
      run.x = decode(raw.x, Float64Array);
    }
    for (const name of ["brake", "power", "reverser", "driverBrake", "permitted"]) if (raw[name]) addUp(raw[name]);
    for (const elements of [raw.panel, raw.sound]) for (const index in elements) addUp(elements[index]);
    for (const field of raw.decisions || []) addUp(field.changes, field.steps);
    run.step = raw.barGauge / raw.barNumber;
    // The chart's scale from finite values: an infinite speed is drawn off the top.
    let vmax = 10;
    const widen = (v) => { if (Number.isFinite(v)) vmax = Math.max(vmax, Math.abs(v)); };
    for (let i = 0; i < run.n; i++) widen(run.v[i]);
    const limit = raw.panel["19"] || [];
    for (let k = 1; k < limit.length; k += 2) widen(limit[k] * run.step);
    const permitted = raw.permitted || [];
    for (let k = 1; k < permitted.length; k += 2) if (permitted[k] !== null) widen(Number(permitted[k]));
    run.vmax = vmax;
    run.xGrows = true;
    for (let i = 1; i < run.n && run.xGrows; i++) run.xGrows = run.x[i] >= run.x[i - 1];
    run.failureFrames = raw.failures.map((f) => f[0]);
    return run;
  }

  const state = {
    runIndex: 0, run: null, axis: "x", lo: 0, hi: 1, cursor: 0, filter: 63,
    hoverLog: -1, drag: null,
  };

  // --- Axes ---

  function axisValue(frame) { return state.axis === "x" ? state.run.x[frame] : state.run.t[frame] / 1000; }
  function fullRange() {
    const run = state.run;
    if (run.n === 0) return [0, 1];
    // Over the places that are finite: a host's infinite speed makes the odometer infinite.
    let lo = Infinity, hi = -Infinity;
    const widen = (a) => { if (Number.isFinite(a)) { if (a < lo) lo = a; if (a > hi) hi = a; } };
    for (let i = 0; i < run.n; i++) widen(axisValue(i));
    for (const b of state.axis === "x" ? run.beacons : []) widen(Number(b[1]));
    if (!Number.isFinite(lo)) lo = 0;
    if (!(hi > lo)) hi = lo + 1;
    const pad = (hi - lo) * 0.01;
    return [lo - pad, hi + pad];
  }
  function niceStep(raw) {
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (m * p >= raw * 0.999) return m * p;
    return 10 * p;
  }

  // --- The chart ---

  const canvas = $("chart");
  const ctx = canvas.getContext("2d");
  // Below the plot: the axis's numbers, a row for the keys' labels, the axis's name.
  const margin = { left: 52, right: 14, top: 8, bottom: 44 };
  let layout = null;
  // Every text the chart drew, as boxes in the canvas: none overlaps another (tests read them).
  let drawn = [];

  // Writes TEXT at X, Y (left, top) unless its box would overlap one already drawn or leave
  // the plot's width; cut with "…" to fit before the right edge when FIT. Returns whether it
  // was written.
  function label(text, x, y, kind, fit) {
    const right = layout.left + layout.width;
    let w = ctx.measureText(text).width;
    if (fit && x + w > right) {
      let n = text.length;
      while (n > 0 && ctx.measureText(text.slice(0, n) + "…").width > right - x) n--;
      if (n < 8) return false;
      text = text.slice(0, n) + "…";
      w = ctx.measureText(text).width;
    }
    const box = { kind, text, left: x, top: y, right: x + w, bottom: y + 12 };
    if (x < layout.left - 0.5 || box.right > right + 0.5) return false;
    if (drawn.some((d) => box.left < d.right + 4 && d.left < box.right + 4 && box.top < d.bottom && d.top < box.bottom)) return false;
    ctx.textAlign = "left";
    ctx.textBaseline = "top";
    ctx.fillText(text, x, y);
    drawn.push(box);
    return true;
  }

  // The first frame at or after MS (the last frame if none).
  function frameAtTime(ms) {
    const run = state.run;
    let lo = 0, hi = run.n - 1;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (run.t[mid] < ms) lo = mid + 1; else hi = mid; }
    return lo;
  }
  function frameAtAxis(a) {
    const run = state.run;
    if (run.n === 0) return 0;
    if (state.axis === "t") {
      const ms = a * 1000, lo = frameAtTime(ms);
      return lo > 0 && ms - run.t[lo - 1] < run.t[lo] - ms ? lo - 1 : lo;
    }
    // Over distance the train may stand or back up: the nearest frame, the first of equals.
    if (run.xGrows) {
      const k = firstAtOrAfter(a);
      if (k >= run.n) return run.n - 1;
      const at = run.x[k];
      const lo = firstAtOrAfter(k > 0 ? run.x[k - 1] : at);
      return k > 0 && a - run.x[k - 1] <= at - a ? lo : k;
    }
    let best = 0, bestGap = Infinity;
    for (let i = 0; i < run.n; i++) {
      const gap = Math.abs(run.x[i] - a);
      if (gap < bestGap) { best = i; bestGap = gap; }
    }
    return best;
  }
  const px = (a) => layout.left + (a - state.lo) / (state.hi - state.lo) * layout.width;
  const py = (v) => layout.bottom - v / layout.vtop * layout.height;
  const axisAtPixel = (p) => state.lo + (p - layout.left) / layout.width * (state.hi - state.lo);

  function setView(lo, hi) {
    if (!Number.isFinite(lo) || !Number.isFinite(hi)) return;  // around a place that is no number
    const [flo, fhi] = fullRange();
    const minSpan = state.axis === "x" ? 2 : 0.2;
    let span = Math.min(Math.max(hi - lo, minSpan), fhi - flo);
    lo = Math.min(Math.max(lo, flo), fhi - span);
    state.lo = lo;
    state.hi = lo + span;
  }
  function zoom(factor, around) {
    const a = around === undefined ? axisValue(state.cursor) : around;
    setView(a - (a - state.lo) * factor, a + (state.hi - a) * factor);
    draw();
  }
  function pan(fraction) {
    const span = state.hi - state.lo;
    setView(state.lo + span * fraction, state.hi + span * fraction);
    draw();
  }
  function showAll() { const [lo, hi] = fullRange(); state.lo = lo; state.hi = hi; draw(); }
  // Brings FRAME into view, the view's size kept.
  function reveal(frame) {
    const a = axisValue(frame), span = state.hi - state.lo;
    if (a < state.lo || a > state.hi) setView(a - span / 2, a + span / 2);
  }

  // The cursor has a canvas of its own over the chart: a cursor move draws only the cursor,
  // the chart is drawn again only when the view changes.
  const overlay = document.createElement("canvas");
  overlay.style.cssText = "position: absolute; left: 0; top: 0; width: 100%; height: 100%; pointer-events: none";
  canvas.parentElement.appendChild(overlay);
  const octx = overlay.getContext("2d");
  let baseKey = "", cursorBox = null;

  function draw() {
    const run = state.run;
    const box = canvas.parentElement;
    const ratio = window.devicePixelRatio || 1;
    const w = box.clientWidth, h = box.clientHeight;
    const key = [state.runIndex, state.axis, state.lo, state.hi, w, h, ratio].join();
    if (key === baseKey && layout) {
      drawCursor();
      return;
    }
    baseKey = key;
    overlay.width = Math.round(w * ratio);
    overlay.height = Math.round(h * ratio);
    octx.setTransform(ratio, 0, 0, ratio, 0, 0);
    cursorBox = null;
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, w, h);
    ctx.font = "11px DejaVu Sans, Arial, sans-serif";
    state.frames = visibleFrames();
    drawn = [];

    const labels = beaconLabels(w);
    const labelRows = Math.min(4, labels.reduce((m, l) => Math.max(m, l.row + 1), 0));
    const top = margin.top + labelRows * 14 + (labelRows ? 4 : 0);
    layout = {
      left: margin.left, width: w - margin.left - margin.right, top, bottom: h - margin.bottom,
      height: h - margin.bottom - top, vtop: niceStep(run.vmax * 1.1 / 6) * Math.ceil(run.vmax * 1.1 / niceStep(run.vmax * 1.1 / 6)),
    };
    ctx.save();
    ctx.beginPath();
    ctx.rect(layout.left, 0, layout.width, h);
    ctx.clip();
    drawInterventions();
    drawGrid();
    drawBeacons(labels, labelRows);
    drawLimit();
    drawPatterns();
    drawSpeed();
    drawKeys();
    drawFailures();
    ctx.restore();
    drawAxes();
    drawCursor();
  }

  // The frames that can be in view, as [first, last]: found by halving where the axis only
  // grows (the time; the place of a train that never backs up), else every frame.
  function firstAtOrAfter(a) {
    const run = state.run;
    let lo = 0, hi = run.n;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (axisValue(mid) < a) lo = mid + 1; else hi = mid; }
    return lo;
  }
  function visibleFrames() {
    const run = state.run;
    if (!(state.axis === "t" || run.xGrows)) return [0, run.n - 1];
    const span = state.hi - state.lo;
    return [Math.max(0, firstAtOrAfter(state.lo - span) - 1), Math.min(run.n - 1, firstAtOrAfter(state.hi + span))];
  }

  function drawGrid() {
    ctx.strokeStyle = "#e4e4e4";
    ctx.lineWidth = 1;
    ctx.beginPath();
    const step = niceStep((state.hi - state.lo) / 10);
    for (let a = Math.ceil(state.lo / step) * step; a <= state.hi; a += step) {
      const x = Math.round(px(a)) + 0.5;
      ctx.moveTo(x, layout.top); ctx.lineTo(x, layout.bottom);
    }
    const vstep = niceStep(layout.vtop / 6);
    for (let v = 0; v <= layout.vtop + 1e-9; v += vstep) {
      const y = Math.round(py(v)) + 0.5;
      ctx.moveTo(layout.left, y); ctx.lineTo(layout.left + layout.width, y);
    }
    ctx.stroke();
  }

  function drawAxes() {
    ctx.fillStyle = "#333";
    ctx.strokeStyle = "#888";
    ctx.beginPath();
    ctx.moveTo(layout.left, layout.top); ctx.lineTo(layout.left, layout.bottom);
    ctx.lineTo(layout.left + layout.width, layout.bottom);
    ctx.stroke();
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    const step = niceStep((state.hi - state.lo) / 10);
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    for (let a = Math.ceil(state.lo / step) * step; a <= state.hi; a += step) {
      ctx.fillText(a.toFixed(digits), px(a), layout.bottom + 4);
    }
    ctx.textAlign = "right";
    ctx.textBaseline = "middle";
    const vstep = niceStep(layout.vtop / 6);
    for (let v = 0; v <= layout.vtop + 1e-9; v += vstep) ctx.fillText(String(Math.round(v)), layout.left - 5, py(v));
    ctx.textAlign = "left";
    ctx.textBaseline = "bottom";
    ctx.fillText("km/h", 4, layout.top + 12);
    ctx.textAlign = "right";
    ctx.fillText(state.axis === "x" ? "position m" : "time s", layout.left + layout.width, layout.bottom + 42);
  }

  // Stretches of imposed braking, with their cause at the start.
  function drawInterventions() {
    const run = state.run;
    for (const [from, to, emergency, cause] of run.interventions) {
      const a = px(axisValue(from > 0 ? from - 1 : 0)), b = px(axisValue(Math.max(from, to - 1)));
      const left = Math.min(a, b), width = Math.max(Math.abs(b - a), 2);
      if (left > layout.left + layout.width || left + width < layout.left) continue;
      ctx.fillStyle = emergency ? "rgba(232,67,58,0.2)" : "rgba(242,177,52,0.25)";
      ctx.fillRect(left, layout.top, width, layout.height);
      ctx.fillStyle = emergency ? colour("emergency") : "#a06d00";
      ctx.beginPath();
      const x = px(axisValue(from));
      ctx.moveTo(x, layout.top); ctx.lineTo(x + 6, layout.top); ctx.lineTo(x, layout.top + 9); ctx.fill();
      // The cause beside it where it fits; the cab below says it whole.
      label(cause.length > 90 ? cause.slice(0, 88) + "…" : cause, x + 8, layout.top + 2, "cause", true);
    }
  }

  // Each beacon's label in the lowest row above the plot where it fits beside the others.
  function beaconLabels(width) {
    const run = state.run;
    if (state.axis === "x") layout = layout || {};
    const labels = [];
    const rows = [];
    const right = width - margin.right;
    const seen = new Set();
    for (const [frame, x, system, name] of run.beacons) {
      const key = x + "|" + name;
      if (seen.has(key)) continue;
      seen.add(key);
      const a = state.axis === "x" ? x : run.t[frame] / 1000;
      const p = margin.left + (a - state.lo) / (state.hi - state.lo) * (width - margin.left - margin.right);
      if (!(p >= margin.left && p <= right)) continue;
      const w = ctx.measureText(name).width;
      const left = p + w + 3 > right ? p - w - 3 : p + 3;
      let row = 0;
      while (row < rows.length && rows[row].some(([l, r]) => left < r + 8 && l < left + w + 8)) row++;
      if (row === rows.length) rows.push([]);
      rows[row].push([left, left + w]);
      labels.push({ p, left, name, system, row });
    }
    return labels;
  }

  function drawBeacons(labels, rows) {
    for (const l of labels) {
      const c = l.system >= 0 ? systemColours[l.system] : "#555";
      ctx.strokeStyle = c;
      ctx.setLineDash([5, 4]);
      ctx.lineWidth = 1.2;
      ctx.beginPath();
      const labelY = margin.top + (rows - 1 - l.row) * 14;
      ctx.moveTo(l.p, l.row < rows ? labelY + 13 : layout.top); ctx.lineTo(l.p, layout.bottom);
      ctx.stroke();
      ctx.setLineDash([]);
      if (l.row < rows) {
        ctx.fillStyle = c;
        label(l.name, l.left, labelY, "beacon", false);
      }
    }
  }

  // The limit bar as the speed it shows, in steps.
  function drawLimit() {
    const run = state.run, list = run.panel["19"];
    if (!list || (!run.systems[0] && !run.systems[1])) return;
    ctx.strokeStyle = colour("limit");
    ctx.lineWidth = 1.6;
    ctx.beginPath();
    for (let k = 0; k < list.length; k += 2) {
      const from = list[k], to = k + 2 < list.length ? list[k + 2] : run.n - 1;
      const y = py(list[k + 1] * run.step);
      if (list[k + 1] === 0) continue;
      ctx.moveTo(px(axisValue(from)), y);
      ctx.lineTo(px(axisValue(Math.max(from, to))), y);
    }
    ctx.stroke();
  }

  // A line through the changes of LIST (FRAME, VALUE, ...), broken where SHOWN(FRAME) is false
  // or the value is null; a value holds until the next change.
  // Only the changes of the frames in view are drawn, and of those that fall in one pixel
  // column only the first, the lowest, the highest and the last.
  function drawChanges(list, shown) {
    const run = state.run;
    const [first, last] = state.frames;
    ctx.beginPath();
    let open = false, column = null;
    for (let k = Math.max(0, 2 * changeAt(list, first)); k < list.length && list[k] <= last; k += 2) {
      const from = list[k], v = list[k + 1], to = k + 2 < list.length ? list[k + 2] : run.n;
      if (v === null || !shown(from)) { open = false; column = null; continue; }
      const y = py(v), a = Math.round(px(axisValue(from))), b = Math.round(px(axisValue(Math.max(from, to - 1))));
      if (open && a === column && b === column) { ctx.lineTo(a, y); continue; }
      if (!open) ctx.moveTo(a, y); else ctx.lineTo(a, y);
      ctx.lineTo(b, y);
      open = true;
      column = b;
    }
    ctx.stroke();
  }

  // Each armed target's own pattern, lighter, and the permitted speed the module supervised:
  // the lowest governing pattern of the systems on.
  function drawPatterns() {
    const run = state.run;
    if (!run.decisions) return;
    ctx.lineWidth = 1;
    ctx.globalAlpha = 0.55;
    for (const [system, position, pattern] of run.targets) {
      const at = run.decisions[position].changes;
      ctx.strokeStyle = systemColours[system === "Ps" ? 0 : 1];
      drawChanges(run.decisions[pattern].changes, (frame) => valueAt(at, frame) !== 0);
    }
    ctx.globalAlpha = 1;
    ctx.strokeStyle = colour("permitted");
    ctx.lineWidth = 1.8;
    drawChanges(run.permitted, () => true);
  }

  // The speed, every frame in view, drawn as at most four points a pixel column: the first,
  // the lowest, the highest and the last.
  function drawSpeed() {
    const run = state.run;
    ctx.strokeStyle = colour("speed");
    ctx.lineWidth = 1.6;
    ctx.beginPath();
    let column = null, first = 0, low = 0, high = 0, last = 0, started = false;
    const flush = () => {
      if (column === null) return;
      const pts = [first, low, high, last];
      for (const v of pts) {
        if (!started) { ctx.moveTo(column, py(v)); started = true; } else ctx.lineTo(column, py(v));
      }
    };
    const span = state.hi - state.lo;
    for (let i = state.frames[0]; i <= state.frames[1]; i++) {
      const a = axisValue(i);
      if (a < state.lo - span || a > state.hi + span) { if (started) { flush(); column = null; started = false; } continue; }
      const c = Math.round(px(a));
      const v = Math.abs(run.v[i]);
      if (c !== column) { flush(); column = c; first = low = high = v; }
      low = Math.min(low, v); high = Math.max(high, v); last = v;
    }
    flush();
    ctx.stroke();
  }

  function drawKeys() {
    const run = state.run;
    ctx.fillStyle = "#333";
    const labels = [];
    for (let k = 0; k < run.keys.length; k += 2) {
      const f = run.keys[k], x = px(axisValue(f)), y = py(Math.abs(run.v[f] || 0));
      if (!(x >= layout.left && x <= layout.left + layout.width)) continue;
      ctx.beginPath();
      ctx.moveTo(x, y - 5); ctx.lineTo(x + 5, y); ctx.lineTo(x, y + 5); ctx.lineTo(x - 5, y); ctx.fill();
      labels.push([x, "key " + run.keys[k + 1]]);
    }
    // The labels in their row under the axis's numbers, off the curve; one that would overlap
    // another is left out (the diamond stays).
    for (const [x, text] of labels) {
      const w = ctx.measureText(text).width;
      label(text, Math.min(Math.max(x - w / 2, layout.left), layout.left + layout.width - w), layout.bottom + 17, "key", false);
    }
  }

  function drawFailures() {
    ctx.strokeStyle = colour("fail");
    ctx.fillStyle = colour("fail");
    ctx.lineWidth = 2;
    for (const f of state.run.failureFrames) {
      const x = px(axisValue(f));
      ctx.beginPath(); ctx.moveTo(x, layout.top); ctx.lineTo(x, layout.bottom); ctx.stroke();
      ctx.textAlign = "center"; ctx.textBaseline = "bottom";
      ctx.fillText("✗", x, layout.bottom - 2);
    }
  }

  const speedColour = colour("speed");
  function drawCursor() {
    const run = state.run;
    if (cursorBox) octx.clearRect(cursorBox[0], 0, cursorBox[1], overlay.height);
    cursorBox = null;
    if (run.n === 0) return;
    const x = Math.round(px(axisValue(state.cursor))) + 0.5;
    if (!(x >= layout.left && x <= layout.left + layout.width)) return;
    cursorBox = [x - 6, 12];
    octx.strokeStyle = "#000";
    octx.lineWidth = 1;
    octx.beginPath(); octx.moveTo(x, layout.top); octx.lineTo(x, layout.bottom); octx.stroke();
    octx.fillStyle = speedColour;
    octx.beginPath(); octx.arc(x, py(Math.abs(run.v[state.cursor])), 3.5, 0, 2 * Math.PI); octx.fill();
  }

  // --- The cab at the cursor ---

  // A number with D decimals; what a value that is no number was, in words.
  const fmt = (v, d) => {
    const n = Number(v);
    if (Number.isFinite(n)) return n.toFixed(d);
    return Number.isNaN(n) ? "not a number (NaN)" : (n > 0 ? "" : "minus ") + "infinity";
  };
  const escape = (s) => String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);

  // Whether a lamp is blinking at FRAME: the spell it is in and one beside it both short.
  function blinking(list, frame) {
    const run = state.run, k = changeAt(list, frame);
    const start = (j) => (j < 0 ? -Infinity : run.t[list[2 * j]]);
    const end = (j) => (2 * (j + 1) < list.length ? run.t[list[2 * (j + 1)]] : Infinity);
    const short = (j) => j >= 0 && 2 * j < list.length && end(j) - start(j) <= 600;
    return short(k) && (short(k - 1) || short(k + 1));
  }

  function lampState(index, frame) {
    const list = state.run.panel[String(index)];
    const value = valueAt(list, frame);
    if (list && blinking(list, frame)) return ["blinking", "blinking"];
    if (value === 0) return ["off", "off"];
    return value === 1 ? ["lit", "lit"] : ["lit", "shows " + value];
  }

  function soundState(index, frame) {
    const run = state.run, list = run.sound[String(index)];
    if (!list) return ["", "silent"];
    let k = changeAt(list, frame);
    while (k >= 0 && list[2 * k + 1] === SOUND.unchanged) k--;
    if (k < 0) return ["", "silent"];
    const value = list[2 * k + 1], since = (run.t[frame] - run.t[list[2 * k]]) / 1000;
    if (value === SOUND.continuous) return ["playing", "looping"];
    if (value === SOUND.silent) return ["", "silent"];
    if (value === SOUND.once) return since < 3 ? ["playing", "once, " + fmt(since, 1) + " s ago"] : ["", "silent (once at " + fmt(run.t[list[2 * k]] / 1000, 3) + " s)"];
    return ["playing", "command " + value];
  }

  function brakeText(notch, notches) {
    if (notch === 0) return "released (0)";
    if (notch === notches + 1) return "emergency notch " + notch;
    if (notch === notches) return "full service notch " + notch;
    return "notch " + notch;
  }

  function bar(name, index, frame) {
    const run = state.run, value = valueAt(run.panel[String(index)], frame);
    const share = Math.max(0, Math.min(1, value / run.barNumber));
    return '<div class="bar"><span>' + escape(name) + '</span><div class="meter"><span style="width:' + (share * 100).toFixed(1) +
      '%;background:' + (index === 19 ? colour("limit") : colour("speed")) + '"></span></div><span>' + value + " of " + run.barNumber +
      " = " + fmt(value * run.step, 1) + " km/h</span></div>";
  }

  function interventionAt(frame) {
    for (const i of state.run.interventions) if (frame >= i[0] && frame < i[1]) return i;
    return null;
  }

  function renderCab() {
    const run = state.run, f = state.cursor, names = data.names;
    if (run.n === 0) { $("cab").innerHTML = '<p class="note wide">The run drove no frame.</p>'; return; }
    const brake = valueAt(run.brake, f), driver = valueAt(run.driverBrake, f);
    const power = valueAt(run.power, f), reverser = valueAt(run.reverser, f);
    const at = interventionAt(f);
    let html = '<div class="wide at">Frame ' + (f + 1) + " of " + run.n + ": " + fmt(run.t[f] / 1000, 3) + " s, " +
      fmt(run.x[f], 1) + " m, " + fmt(run.v[f], 1) + " km/h</div>";
    html += '<div id="cause" class="wide ' + (at ? (at[2] ? "emergency" : "service") : "none") + '">' +
      (at ? "<b>" + (at[2] ? "Emergency brake" : "Service brake") + " imposed:</b> " + escape(at[3]) : "No braking imposed") + "</div>";
    html += '<div><h2>Commands</h2><dl class="commands"><dt>brake</dt><dd id="cmd-brake" data-value="' + brake + '">' +
      escape(brakeText(brake, run.brakeNotches)) + (brake !== driver ? " (driver at " + driver + ")" : "") + "</dd>" +
      '<dt>power</dt><dd id="cmd-power" data-value="' + power + '">notch ' + power + "</dd>" +
      '<dt>reverser</dt><dd id="cmd-reverser" data-value="' + reverser + '">' + (reverser > 0 ? "forward" : reverser < 0 ? "backward" : "neutral") + " (" + reverser + ")</dd></dl>";
    html += "<h2>Bars</h2>" + bar("speed bar", 18, f) + bar("limit bar", 19, f) + "</div>";

    html += '<div><h2>Lamps</h2><table id="lamps">';
    const flags = [];
    for (const index of Object.keys(names.panel).map(Number)) {
      if (BARS.includes(index)) continue;
      const [cls, text] = lampState(index, f);
      if (names.panel[index].startsWith("status flag")) { flags.push(index + "=" + valueAt(run.panel[String(index)], f)); continue; }
      html += '<tr class="' + cls + '" data-panel="' + index + '"><td><span class="lamp"></span>' + escape(names.panel[index]) +
        '</td><td class="index">panel ' + index + '</td><td class="state">' + text + "</td></tr>";
    }
    html += "</table>";
    const others = Object.keys(run.panel).map(Number).filter((i) => !(i in names.panel) && valueAt(run.panel[i], f) !== 0);
    html += '<p class="note">status flags (panel): ' + flags.join(" ") + (others.length ? "; other panel elements: " + others.map((i) => i + "=" + valueAt(run.panel[i], f)).join(" ") : "") + "</p></div>";

    html += '<div><h2>Sounds</h2><table id="sounds">';
    for (const index of Object.keys(names.sound).map(Number)) {
      const name = names.sound[index];
      const [cls, text] = name === "status word" ? ["", String(valueAt(run.sound[String(index)], f))] : soundState(index, f);
      html += '<tr class="' + cls + '" data-sound="' + index + '"><td>' + escape(name) + '</td><td class="index">sound ' + index +
        '</td><td class="state">' + escape(text) + "</td></tr>";
    }
    html += "</table></div>";
    html += renderDecisions(f);
    $("cab").innerHTML = html;
  }

  // A value of the view in words: a state by name, a time of the clock in seconds, else the
  // number with its unit.
  function fieldText(field, value) {
    if (field.values && Number.isInteger(value) && value >= 0 && value < field.values.length) return field.values[value];
    if (field.unit === "ms") return "at " + fmt(value / 1000, 3) + " s";
    const n = Number(value);
    return (Number.isFinite(n) ? String(Math.round(n * 100) / 100) : fmt(n)) + (field.unit ? " " + field.unit : "");
  }

  // The module's decisions at the cursor, from its read-only view when the module offers one:
  // the permitted speed, then each system's states, patterns, targets and timers. A value at 0
  // (no target, no timer) is left out but for the states, and so are the pattern and limit of
  // a target not armed.
  function renderDecisions(frame) {
    const run = state.run;
    let html = '<div class="wide" id="decisions"><h2>The module\'s decisions</h2>';
    if (!run.decisions) {
      return html + '<p class="note">This run holds no view of the module\'s decisions (targets, patterns, states, timers): ' +
        "the module it ran offers none. The cause above comes from the event log.</p></div>";
    }
    const permitted = valueAt(run.permitted, frame);
    html += '<p id="permitted">permitted speed: <b>' + (permitted === null ? "none supervised" : fmt(permitted, 2) + " km/h") + "</b></p><table>";
    // A target not armed has no pattern or limit worth showing.
    const unarmed = new Set();
    for (const [, position, pattern, limit] of run.targets) {
      if (valueAt(run.decisions[position].changes, frame) === 0) unarmed.add(pattern).add(limit);
    }
    run.decisions.forEach((field, index) => {
      const value = valueAt(field.changes, frame);
      if ((value === 0 && !field.state) || unarmed.has(index)) return;
      const governing = /\.pattern$/.test(field.name) && field.name.split(".").length === 2;
      html += '<tr data-field="' + escape(field.name) + '"' + (governing ? ' class="governing"' : "") + "><td>" + escape(field.words) +
        '</td><td class="index">' + escape(field.name) + '</td><td class="state">' + escape(fieldText(field, value)) + "</td></tr>";
    });
    return html + "</table></div>";
  }

  // --- The event log ---

  const log = $("log");
  let rows = [];
  let current = [];

  function renderLog() {
    const run = state.run;
    const failures = new Set(run.failures.map((f) => f[1]));
    let html = "";
    run.events.forEach((e, k) => {
      html += '<li data-k="' + k + '" class="s' + e[4] + '"><span class="when">' + fmt(e[1] / 1000, 3) + '</span><span>' + escape(e[5]) + "</span></li>";
    });
    // Failed expectations stand in the log where they happened too.
    log.innerHTML = html;
    rows = Array.from(log.children);
    current = [];
    for (const [frame, message] of run.failures) {
      const k = run.events.findIndex((e) => e[0] > frame);
      const li = document.createElement("li");
      li.className = "failure s0";
      li.dataset.frame = frame;
      li.innerHTML = '<span class="when">' + fmt(run.t[frame] / 1000, 3) + "</span><span>✗ " + escape(message) + "</span>";
      log.insertBefore(li, k < 0 ? null : rows[k]);
    }
    void failures;
    applyFilter();
  }

  function applyFilter() {
    const run = state.run;
    rows.forEach((li, k) => li.classList.toggle("hidden", (run.events[k][4] & state.filter) === 0));
  }

  // The lines of the frame the cursor is at, or of the last frame before it that has any.
  function highlightLog(scroll) {
    const run = state.run;
    for (const li of current) li.classList.remove("current");
    current = [];
    let lo = 0, hi = run.events.length - 1, last = -1;
    while (lo <= hi) { const mid = (lo + hi) >> 1; if (run.events[mid][0] <= state.cursor) { last = mid; lo = mid + 1; } else hi = mid - 1; }
    while (last >= 0 && (run.events[last][4] & state.filter) === 0) last--;
    if (last < 0) return;
    const frame = run.events[last][0];
    for (let k = last; k >= 0 && run.events[k][0] === frame; k--) if (run.events[k][4] & state.filter) current.push(rows[k]);
    for (const li of current) li.classList.add("current");
    // Scrolled only when the line is out of sight: scrolling lays out the whole log.
    if (scroll && current.length) {
      const line = current[0], top = line.offsetTop - log.offsetTop;
      if (top < log.scrollTop || top + line.offsetHeight > log.scrollTop + log.clientHeight) line.scrollIntoView({ block: "nearest" });
    }
  }

  function lineFrame(li) {
    if (li.dataset.frame !== undefined) return Number(li.dataset.frame);
    return state.run.events[Number(li.dataset.k)][0];
  }

  // --- The cursor ---

  function setCursor(frame, options) {
    const run = state.run;
    if (run.n === 0) return;
    state.cursor = Math.max(0, Math.min(run.n - 1, frame));
    if (options && options.reveal) reveal(state.cursor);
    draw();
    renderCab();
    highlightLog(!options || options.scrollLog !== false);
  }

  function nextEvent(direction) {
    const run = state.run;
    const visible = run.events.filter((e) => e[4] & state.filter).map((e) => e[0]);
    const target = direction > 0 ? visible.find((f) => f > state.cursor) : visible.reverse().find((f) => f < state.cursor);
    if (target !== undefined) setCursor(target, { reveal: true });
  }
  function nextOf(frames, direction) {
    const list = direction > 0 ? frames : frames.slice().reverse();
    const target = list.find((f) => (direction > 0 ? f > state.cursor : f < state.cursor));
    const wrapped = target !== undefined ? target : list[0];
    if (wrapped !== undefined) setCursor(wrapped, { reveal: true });
  }

  // --- The page around it ---

  function renderFailures() {
    const box = $("failures");
    const all = [];
    data.runs.forEach((run, r) => run.failures.forEach((f) => all.push([r, f[0], f[1]])));
    const stopped = data.runs.map((run, r) => [r, run.message]).filter(([, m]) => m);
    const alike = data.runs.map((run, r) => [r, run.alike]).filter(([, m]) => m);
    if (all.length === 0 && stopped.length === 0 && alike.length === 0) { box.hidden = true; return; }
    let html = "<h2>" + (all.length ? all.length + " failed expectation" + (all.length > 1 ? "s" : "") : "") +
      (all.length && stopped.length ? "; " : "") + (stopped.length ? stopped.length + " run" + (stopped.length > 1 ? "s" : "") + " ended early or incomplete" : "") + "</h2><ol>";
    const label = (r) => (data.runs.length > 1 ? "[" + escape(data.runs[r].label) + "] " : "");
    for (const [r, frame, message] of all) html += '<li data-run="' + r + '" data-frame="' + frame + '">' + label(r) + escape(message) + "</li>";
    for (const [r, message] of stopped) html += '<li data-run="' + r + '" data-frame="-1">' + label(r) + escape(message) + "</li>";
    for (const [r, message] of alike) html += '<li class="alike" data-run="' + r + '" data-frame="-1">' + label(r) + "Warning: " + escape(message) + "</li>";
    box.innerHTML = html + "</ol>";
    box.hidden = false;
  }

  function renderLegend() {
    const run = state.run;
    const item = (c, text, dashed) => '<span><span class="swatch" style="background:' + (dashed ? "repeating-linear-gradient(90deg," + c + " 0 5px,transparent 5px 9px)" : c) + '"></span>' + text + "</span>";
    let html = item(colour("speed"), "speed");
    if (run.systems[0] || run.systems[1]) html += item(colour("limit"), "limit bar as a speed (bar × " + run.barGauge + " ÷ " + run.barNumber + " km/h)");
    html += item("rgba(232,67,58,0.35)", "emergency brake imposed") + item("rgba(242,177,52,0.5)", "service brake imposed");
    html += item(systemColours[0], "Ps coil", true) + item(systemColours[1], "P transponder", true) + item(systemColours[2], "Sn beacon", true);
    if (run.decisions) html += item(colour("permitted"), "permitted speed") + item(systemColours[0], "a target's own pattern (lighter)");
    if (run.failures.length) html += item(colour("fail"), "failed expectation");
    $("legend").innerHTML = html;
  }

  const prepared = [];
  function selectRun(index) {
    state.runIndex = index;
    state.run = prepared[index] || (prepared[index] = prepare(data.runs[index]));
    const [lo, hi] = fullRange();
    state.lo = lo; state.hi = hi;
    renderLegend();
    renderLog();
    const first = state.run.interventions.length ? state.run.interventions[0][0] : 0;
    setCursor(state.run.failureFrames.length ? state.run.failureFrames[0] : first, { scrollLog: true });
  }

  function setAxis(axis) {
    if (state.axis === axis) return;
    state.axis = axis;
    $("over-distance").setAttribute("aria-pressed", String(axis === "x"));
    $("over-time").setAttribute("aria-pressed", String(axis === "t"));
    showAll();
  }

  function build() {
    const select = $("run");
    data.runs.forEach((run, k) => select.add(new Option(run.label + (run.failures.length || run.message ? " ✗" : ""), String(k))));
    if (data.runs.length < 2) $("run-choice").hidden = true;
    select.addEventListener("change", () => selectRun(Number(select.value)));

    const filters = $("filters");
    for (const s of systems) {
      const label = document.createElement("label");
      label.innerHTML = '<input type="checkbox" checked data-bit="' + s.bit + '"> ' + s.name;
      filters.appendChild(label);
    }
    filters.addEventListener("change", (e) => {
      const bit = Number(e.target.dataset.bit);
      state.filter = e.target.checked ? state.filter | bit : state.filter & ~bit;
      applyFilter();
      highlightLog(true);
    });

    $("over-distance").addEventListener("click", () => setAxis("x"));
    $("over-time").addEventListener("click", () => setAxis("t"));
    $("zoom-in").addEventListener("click", () => zoom(1 / 1.6));
    $("zoom-out").addEventListener("click", () => zoom(1.6));
    $("zoom-all").addEventListener("click", showAll);
    $("show-keys").addEventListener("click", toggleKeys);

    log.addEventListener("click", (e) => {
      const li = e.target.closest("li");
      if (li) setCursor(lineFrame(li), { reveal: true, scrollLog: false });
    });
    $("failures").addEventListener("click", (e) => {
      const li = e.target.closest("li");
      if (!li) return;
      const r = Number(li.dataset.run), frame = Number(li.dataset.frame);
      if (r !== state.runIndex) { select.value = String(r); selectRun(r); }
      if (frame >= 0) setCursor(frame, { reveal: true });
    });

    canvas.addEventListener("mousemove", (e) => {
      const r = canvas.getBoundingClientRect(), p = e.clientX - r.left;
      if (state.drag) {
        const shift = (state.drag.p - p) / layout.width * (state.drag.hi - state.drag.lo);
        setView(state.drag.lo + shift, state.drag.hi + shift);
        draw();
        return;
      }
      if (p < layout.left || p > layout.left + layout.width) return;
      setCursor(frameAtAxis(axisAtPixel(p)));
    });
    canvas.addEventListener("mousedown", (e) => {
      const r = canvas.getBoundingClientRect();
      state.drag = { p: e.clientX - r.left, lo: state.lo, hi: state.hi };
      canvas.focus();
    });
    window.addEventListener("mouseup", () => { state.drag = null; });
    canvas.addEventListener("dblclick", showAll);
    canvas.addEventListener("wheel", (e) => {
      e.preventDefault();
      const r = canvas.getBoundingClientRect();
      zoom(e.deltaY < 0 ? 1 / 1.25 : 1.25, axisAtPixel(e.clientX - r.left));
    }, { passive: false });

    document.addEventListener("keydown", onKey);
    window.addEventListener("resize", () => draw());
    // The chart's box also changes with the page around it (the cab's height brings or takes a
    // scroll bar): drawn again at its new size, never stretched.
    new ResizeObserver(() => draw()).observe(canvas.parentElement);
    window.addEventListener("beforeprint", () => {
      const lo = state.lo, hi = state.hi;
      rows.forEach((li, k) => { const a = axisValue(state.run.events[k][0]); li.classList.toggle("outside", a < lo || a > hi); });
      draw();
    });
    window.addEventListener("afterprint", () => draw());

    $("footer").textContent = "Made by " + data.generator + ". " + (data.runs.length > 1 ? data.runs.length + " runs. " : "") +
      "Speeds and places are the module's frames, every one; the chart draws at most four points a pixel column.";
    renderFailures();
    selectRun(0);
  }

  function toggleKeys() {
    const keys = $("keys");
    keys.hidden = !keys.hidden;
    $("show-keys").setAttribute("aria-expanded", String(!keys.hidden));
    draw();
  }

  function onKey(e) {
    const typing = e.target instanceof HTMLSelectElement || (e.target instanceof HTMLInputElement && e.target.type !== "checkbox");
    if (typing || e.ctrlKey || e.metaKey || e.altKey) return;
    const run = state.run;
    const second = () => {
      const t = run.t[state.cursor] + (e.key === "ArrowRight" ? 1000 : -1000);
      return frameAtTime(t);
    };
    const actions = {
      ArrowRight: () => setCursor(e.shiftKey ? second() : state.cursor + 1, { reveal: true }),
      ArrowLeft: () => setCursor(e.shiftKey ? second() : state.cursor - 1, { reveal: true }),
      Home: () => setCursor(0, { reveal: true }),
      End: () => setCursor(run.n - 1, { reveal: true }),
      "+": () => zoom(1 / 1.6), "=": () => zoom(1 / 1.6), "-": () => zoom(1.6), "0": showAll,
      PageDown: () => pan(0.5), PageUp: () => pan(-0.5),
      n: () => nextEvent(1), p: () => nextEvent(-1),
      i: () => nextOf(run.interventions.map((i) => i[0]), 1), I: () => nextOf(run.interventions.map((i) => i[0]), -1),
      f: () => nextOf(run.failureFrames, 1), F: () => nextOf(run.failureFrames, -1),
      d: () => setAxis("x"), t: () => setAxis("t"), "?": toggleKeys,
    };
    const action = actions[e.key];
    if (!action) return;
    e.preventDefault();
    action();
  }

  // What the page shows, for tests and for anyone at the browser's console.
  window.driveReport = {
    state: () => ({ run: state.runIndex, axis: state.axis, cursor: state.cursor, lo: state.lo, hi: state.hi, frames: state.run.n }),
    pixelOf: (frame) => { const r = canvas.getBoundingClientRect(); return { x: r.left + px(axisValue(frame)), y: r.top + layout.top + layout.height / 2 }; },
    interventions: () => state.run.interventions.map((i) => ({ from: i[0], to: i[1], emergency: !!i[2], cause: i[3] })),
    lineFrame,
    timeOf: (frame) => state.run.t[frame],
    // The texts the chart drew, with their boxes in the page, and the plot's box.
    labels: () => {
      const r = canvas.getBoundingClientRect();
      return drawn.map((d) => ({ kind: d.kind, text: d.text, left: r.left + d.left, right: r.left + d.right, top: r.top + d.top, bottom: r.top + d.bottom }));
    },
    plot: () => {
      const r = canvas.getBoundingClientRect();
      return { left: r.left + layout.left, right: r.left + layout.left + layout.width, top: r.top + layout.top, bottom: r.top + layout.bottom };
    },
    // Every sound's state in the cab column at each frame from FROM to TO: [index, text] lists.
    sounds: (from, to) => {
      const out = [];
      for (let f = from; f <= to; f++) {
        out.push(Object.keys(data.names.sound).map(Number).filter((i) => data.names.sound[i] !== "status word")
          .map((i) => [i, soundState(i, f)[1]]));
      }
      return out;
    },
  };

  build();
  performance.mark("drive-report-ready");
})();
