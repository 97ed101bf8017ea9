// The season page: reads site.json and the data files it names; every view has a link of its own.
"use strict";

const DAY = 86400000;
const RAW_MOST_DAYS = 7;       // records themselves only when this few days are on show
const GAP_BREAK_MS = 300000;   // records further apart than this are not joined by a line
const DEFAULT_CHANNELS = [22, 31, 8];
const COLORS = ["#1d3557", "#e63946", "#2a9d8f", "#f4a261", "#6a4c93", "#8d99ae"];

const site = { manifest: null, shownId: null, files: new Map(), charts: [], view: { from: 0, to: 0 }, firstDrawn: false };
const $ = (id) => document.getElementById(id);

function dataUrl(name) { return "data/" + name; }

function load(name) {
  if (!site.files.has(name)) {
    site.files.set(name, fetch(dataUrl(name)).then((r) => {
      if (!r.ok) throw new Error(name + ": " + r.status);
      return r.json();
    }).catch((e) => {
      site.files.delete(name);  // asked for again next time
      site.shownId = null;      // and the manifest read again at the next look
      throw e;
    }));
  }
  return site.files.get(name);
}

function utc(ms) { return new Date(ms).toISOString().replace("T", " ").slice(0, 19); }
function duration(ms) {
  const s = Math.round(ms / 1000);
  return s >= 3600 ? (s / 3600).toFixed(1) + " h" : Math.floor(s / 60) + " min " + (s % 60) + " s";
}

// The link of the view on show: the section, the channels, the span, a download.
function readLink() {
  const p = new URLSearchParams(location.hash.slice(1));
  return {
    view: p.get("view") || "charts",
    channels: p.get("ch") ? p.get("ch").split(",").map(Number).filter((c) => c >= 0 && c < 40) : null,
    from: Number(p.get("from")) || 0,
    to: Number(p.get("to")) || 0,
    download: p.get("dl"),
    query: p.get("q") || "",
  };
}

function writeLink(changes) {
  const p = new URLSearchParams(location.hash.slice(1));
  for (const [k, v] of Object.entries(changes)) {
    if (v === null || v === undefined || v === "") p.delete(k); else p.set(k, v);
  }
  history.replaceState(null, "", "#" + p.toString());
}

function showSection(view) {
  for (const s of document.querySelectorAll(".view")) s.hidden = s.id !== view;
  for (const a of document.querySelectorAll("nav a")) a.classList.toggle("current", a.dataset.view === view);
  if (view === "beacons") showBeacons();
}

// ---- Charts

function seasonSpan() {
  const m = site.manifest;
  if (m.first === undefined) return { from: Date.now() - DAY, to: Date.now() };
  const pad = Math.max(60000, (m.last - m.first) * 0.01);
  return { from: m.first - pad, to: m.last + pad };
}

function chartWidth() { return Math.max(300, $("chart-stack").clientWidth - 10); }

// The finest envelope whose buckets are still at least a pixel wide; null when the records
// themselves fit.
function envelopeFor(from, to) {
  const m = site.manifest;
  const msPerPixel = (to - from) / chartWidth();
  const days = daysIn(from, to);
  const rawFits = days.length <= RAW_MOST_DAYS && msPerPixel < m.envelopes[0].w;
  if (rawFits) return null;
  let chosen = m.envelopes[m.envelopes.length - 1];
  for (const e of m.envelopes) if (e.w >= msPerPixel) { chosen = e; break; }
  return chosen;
}

function daysIn(from, to) {
  return site.manifest.days.filter((d) => d.start + DAY > from && d.start < to);
}

async function rawSeries(channel, from, to) {
  const days = daysIn(from - GAP_BREAK_MS, to + GAP_BREAK_MS);
  const parts = await Promise.all(days.map((d) => Promise.all([load(d.t), load(d.c[channel])])));
  const xs = [], ys = [];
  let last = -Infinity;
  days.forEach((d, i) => {
    const [offsets, values] = parts[i];
    for (let k = 0; k < offsets.length; k++) {
      const t = d.start + offsets[k];
      if (t - last > GAP_BREAK_MS && xs.length) { xs.push((last + 1) / 1000); ys.push(null); }
      xs.push(t / 1000); ys.push(values[k]); last = t;
    }
  });
  return { data: [xs, ys], kind: "records" };
}

async function envelopeSeries(envelope, channel) {
  const e = await load(envelope.c[channel]);
  const xs = [], lo = [], hi = [];
  const w = envelope.w;
  for (let i = 0; i < e.k.length; i++) {
    if (i > 0 && e.k[i] - e.k[i - 1] > 1) { xs.push((e.k[i - 1] + 1) * w / 1000); lo.push(null); hi.push(null); }
    xs.push(e.k[i] * w / 1000); lo.push(e.lo[i]); hi.push(e.hi[i]);
    xs.push(((e.k[i] + 1) * w - 1) / 1000); lo.push(e.lo[i]); hi.push(e.hi[i]);
  }
  return { data: [xs, lo, hi], kind: "envelope" };
}

// UTC labels at the axis's round steps, the date where a day begins, 24-hour times.
function timeLabels(u, splits, axis, space, step) {
  let lastDate = "";
  return splits.map((s) => {
    const text = new Date(s * 1000).toISOString();
    const date = text.slice(0, 10), time = step % 60 ? text.slice(11, 19) : text.slice(11, 16);
    const label = step >= 86400 ? date : (date !== lastDate ? time + "\n" + date : time);
    lastDate = date;
    return label;
  });
}

function chartOptions(channel, kind) {
  const info = site.manifest.channels[channel];
  const color = COLORS[site.charts.findIndex((c) => c.channel === channel) % COLORS.length];
  const series = [{}];
  if (kind === "records") {
    series.push({ label: info.caption, stroke: color, width: 1, points: { show: true, size: 3 }, value: (u, v) => v === null ? "–" : v.toFixed(2) });
  } else {
    series.push({ label: "min", stroke: color, width: 1, points: { show: false } });
    series.push({ label: "max", stroke: color, width: 1, points: { show: false } });
  }
  return {
    width: chartWidth(), height: 180,
    tzDate: (ts) => uPlot.tzDate(new Date(ts * 1e3), "Etc/UTC"),
    scales: { x: { time: true } },
    series,
    bands: kind === "envelope" ? [{ series: [2, 1], fill: color + "40" }] : [],
    axes: [{ values: timeLabels, space: 70 }, { label: info.unit, size: 60 }],
    cursor: { sync: { key: "season" }, drag: { x: true, y: false, setScale: false } },
    legend: { show: true, live: true },
    hooks: {
      setSelect: [(u) => {
        if (u.select.width < 3) return;
        const a = u.posToVal(u.select.left, "x") * 1000, b = u.posToVal(u.select.left + u.select.width, "x") * 1000;
        u.setSelect({ width: 0, height: 0 }, false);
        setView(a, b);
      }],
      setCursor: [(u) => showHover(u, channel)],
    },
  };
}

// At deep zoom, the record under the cursor with its receive time and stations.
async function showHover(u, channel) {
  const title = u.root.parentElement.querySelector(".chart-hover");
  if (!title) return;
  const i = u.cursor.idx;
  if (i === null || i === undefined || u.series.length !== 2) { title.textContent = ""; return; }
  const t = u.data[0][i] * 1000;
  const day = site.manifest.days.find((d) => t >= d.start && t < d.start + DAY);
  if (!day) return;
  const [offsets, rx] = await Promise.all([load(day.t), load(day.rx)]);
  const k = offsets.indexOf(Math.round(t - day.start));
  if (k < 0) { title.textContent = ""; return; }
  title.textContent = "record " + rx.n[k] + ", received " + rx.rx[k] + " by " + rx.who[rx.by[k]] + ": " + u.data[1][i];
}

function buildCharts(channels) {
  for (const c of site.charts) c.plot.destroy();
  site.charts = [];
  $("chart-stack").innerHTML = "";
  for (const channel of channels) {
    const box = document.createElement("div");
    box.innerHTML = '<div class="chart-title"></div><div class="chart-hover"></div>';
    box.querySelector(".chart-title").textContent = site.manifest.channels[channel].caption;
    $("chart-stack").appendChild(box);
    site.charts.push({ channel, box, plot: null, kind: null });
  }
}

function attachWheel(plot) {
  plot.over.addEventListener("wheel", (ev) => {
    ev.preventDefault();
    const { from, to } = site.view;
    const at = plot.posToVal(ev.offsetX, "x") * 1000;
    const f = ev.deltaY < 0 ? 0.6 : 1 / 0.6;
    setView(at - (at - from) * f, at + (to - at) * f);
  }, { passive: false });
}

let drawing = 0;
async function setView(from, to) {
  const all = seasonSpan();
  if (to - from < 10000) { const mid = (from + to) / 2; from = mid - 5000; to = mid + 5000; }
  if (to - from > all.to - all.from) { from = all.from; to = all.to; }
  site.view = { from, to };
  const mine = ++drawing;
  performance.mark("view-start-" + mine);
  const envelope = envelopeFor(from, to);
  const series = await Promise.all(site.charts.map((c) =>
    envelope ? envelopeSeries(envelope, c.channel) : rawSeries(c.channel, from, to)));
  if (mine !== drawing) return;  // a newer view was asked for meanwhile
  site.charts.forEach((c, i) => {
    const s = series[i];
    if (!c.plot || c.kind !== s.kind) {
      if (c.plot) c.plot.destroy();
      c.plot = new uPlot(chartOptions(c.channel, s.kind), s.data, c.box);
      c.kind = s.kind;
      attachWheel(c.plot);
    } else {
      c.plot.setData(s.data, false);
    }
    c.plot.setScale("x", { min: from / 1000, max: to / 1000 });
  });
  $("span-on-show").textContent = utc(from) + " to " + utc(to) + " UTC";
  $("resolution").textContent = envelope ? "min/max per " + duration(envelope.w) : "every record";
  writeLink({ from: Math.round(from), to: Math.round(to) });
  await null;  // the charts draw in a microtask of their own, queued before this one
  performance.mark("view-drawn-" + mine);
  performance.measure("view-" + mine, "view-start-" + mine, "view-drawn-" + mine);
  if (!site.firstDrawn) { site.firstDrawn = true; performance.mark("first-chart"); }
  document.body.dataset.views = String(mine);
}

function zoom(kind) {
  const { from, to } = site.view, mid = (from + to) / 2;
  if (kind === "all") { const a = seasonSpan(); return setView(a.from, a.to); }
  if (kind === "day") return setView(mid - DAY / 2, mid + DAY / 2);
  if (kind === "week") return setView(mid - 3.5 * DAY, mid + 3.5 * DAY);
  if (kind === "in") return setView(mid - (to - from) / 4, mid + (to - from) / 4);
  if (kind === "out") return setView(mid - (to - from), mid + (to - from));
  if (kind === "pass") {
    const passes = site.passes || [];
    let best = null;
    for (const p of passes) if (!best || Math.abs((p.start + p.end) / 2 - mid) < Math.abs((best.start + best.end) / 2 - mid)) best = p;
    if (best) return setView(best.start - 60000, best.end + 60000);
  }
}

function pan(direction) {
  const { from, to } = site.view, step = (to - from) * 0.5 * direction;
  setView(from + step, to + step);
}

function selectedChannels() {
  return [...document.querySelectorAll("#channel-list input:checked")].map((i) => Number(i.value));
}

function fillChannelList(chosen) {
  const list = $("channel-list");
  list.innerHTML = "";
  site.manifest.channels.forEach((ch, c) => {
    const label = document.createElement("label");
    label.innerHTML = '<input type="checkbox"> ';
    label.firstChild.value = c;
    label.firstChild.checked = chosen.includes(c);
    label.append(ch.caption + (ch.unit ? " (" + ch.unit + ")" : ""));
    list.appendChild(label);
  });
  list.onchange = () => {
    const channels = selectedChannels();
    writeLink({ ch: channels.join(",") });
    buildCharts(channels);
    setView(site.view.from, site.view.to);
  };
}

// ---- Tables

async function showPasses() {
  site.passes = await load(site.manifest.passes.file);
  const body = $("pass-table").tBodies[0];
  body.innerHTML = "";
  const { from, to } = seasonSpan();
  const line = $("pass-timeline");
  line.innerHTML = "";
  for (const p of site.passes) {
    const row = body.insertRow();
    row.className = "clickable";
    row.insertCell().textContent = utc(p.start);
    row.insertCell().textContent = duration(p.end - p.start);
    row.insertCell().textContent = p.transmissions;
    row.insertCell().textContent = p.stations.map((s) => s.call + ": " + s.own + " + " + s.fetched).join(", ");
    const open = () => { location.hash = "view=charts"; setView(p.start - 60000, p.end + 60000); };
    row.onclick = open;
    const bar = document.createElement("div");
    bar.style.left = (100 * (p.start - from) / (to - from)) + "%";
    bar.style.width = (100 * (p.end - p.start) / (to - from)) + "%";
    bar.title = utc(p.start) + ", " + p.transmissions + " transmissions";
    bar.onclick = open;
    line.appendChild(bar);
  }
}

async function showDownloads() {
  const doc = await load(site.manifest.downloads.file);
  const body = $("download-table").tBodies[0];
  body.innerHTML = "";
  for (const d of doc.downloads) {
    const row = body.insertRow();
    row.id = "download-" + d.ground;
    // The download's own link, to share.
    const id = String(d.ground).padStart(5, "0");
    const link = document.createElement("a");
    link.href = "#view=downloads&dl=" + id;
    link.textContent = id;
    row.insertCell().appendChild(link);
    row.insertCell().textContent = d.received + " of " + d.span;
    const bar = document.createElement("div");
    bar.className = "bar" + (d.complete ? "" : " partial");
    bar.innerHTML = "<div></div>";
    bar.firstChild.style.width = (100 * d.received / Math.max(1, d.span)) + "%";
    bar.title = d.line;
    row.insertCell().appendChild(bar);
    const missing = row.insertCell();
    missing.className = "missing";
    // Packet indexes as the missing list writes them, five digits.
    const index = (n) => String(n).padStart(5, "0");
    missing.textContent = d.missing.map((r) => r[0] === r[1] ? index(r[0]) : index(r[0]) + "-" + index(r[1])).join(", ") +
      (d.picture && !d.endSeen ? (d.missing.length ? "; " : "") + "end not seen" : "") || "none";
    const thumbs = row.insertCell();
    thumbs.className = "thumbs";
    for (const p of d.pictures) {
      const img = document.createElement("img");
      img.loading = "lazy";  // a season has thousands: only those scrolled to are fetched
      img.src = dataUrl(p.file);
      img.alt = "picture " + p.number + " of " + String(d.ground).padStart(5, "0");
      img.title = img.alt + (p.damaged ? " is damaged: " + p.note : "");
      if (p.damaged) img.className = "damaged";
      img.onclick = () => showPicture(img.src, img.title);
      // A picture the browser cannot decode at all (packets missing in its middle) says why instead.
      img.onerror = () => {
        const note = document.createElement("span");
        note.className = "undecoded";
        note.textContent = img.alt + " could not be decoded" + (p.note ? ": " + p.note : "");
        img.replaceWith(note);
      };
      thumbs.appendChild(img);
    }
  }
  $("missing-list").textContent = doc.lines.join("\n");
  showWantedDownload();
}

function showWantedDownload() {
  const wanted = readLink().download;
  for (const row of document.querySelectorAll("#download-table tr.wanted")) row.classList.remove("wanted");
  const row = wanted && $("download-" + Number(wanted));
  if (row) {
    row.classList.add("wanted");
    row.scrollIntoView();
  }
}

function showPicture(src, text) {
  const view = $("picture-view");
  view.querySelector("img").src = src;
  view.querySelector("p").textContent = text;
  view.showModal();
}

async function showBeacons() {
  if (!site.manifest) return;  // asked for by a link before the season has been read
  const days = site.manifest.beacons;
  const inSpan = $("beacon-in-span").checked;
  const query = $("beacon-filter").value.toLowerCase();
  const { from, to } = site.view;
  const chosen = days.filter((d) => !inSpan || !d.date || (Date.parse(d.date + "T00:00:00Z") + DAY > from && Date.parse(d.date + "T00:00:00Z") < to));
  const lines = (await Promise.all(chosen.map((d) => load(d.file)))).flat();
  const shown = lines.filter((l) => !query || l.toLowerCase().includes(query)).filter((l) => {
    if (!inSpan) return true;
    const t = Date.parse(l.slice(0, 19).replace(" ", "T") + "Z");
    return isNaN(t) || (t >= from && t < to);
  });
  $("beacon-count").textContent = shown.length + " of " + lines.length + " beacons";
  $("beacon-lines").textContent = shown.slice(0, 5000).join("\n");
  writeLink({ q: query });
}

async function showFrames() {
  const doc = await load(site.manifest.account.file);
  $("frame-totals").textContent = doc.transmissions + " transmissions decoded into " + doc.records + " telemetry records (" +
    doc.recordsWithoutTime + " without a receive time) and " + doc.downloadPackets + " download packets.";
  const body = $("frame-table").tBodies[0];
  body.innerHTML = "";
  for (const s of doc.sources) {
    const row = body.insertRow();
    for (const v of [s.kind + ": " + s.name, s.station, s.read, s.telemetry, s.beacons, s.packets, s.other]) row.insertCell().textContent = v;
  }
}

// ---- The whole page

// The first load takes what the page preloaded beside its scripts; later ones ask the server again.
async function loadManifest(first) {
  const r = await fetch("site.json", first ? {} : { cache: "no-cache" });
  if (!r.ok) throw new Error("site.json: " + r.status);
  return r.json();
}

async function showAll(manifest, link) {
  site.manifest = manifest;
  const m = manifest;
  $("summary").textContent = m.archive + ": " + m.records + " records, " + m.passes.count + " passes, " +
    m.downloads.count + " downloads" + (m.first !== undefined ? ", " + utc(m.first).slice(0, 10) + " to " + utc(m.last).slice(0, 10) : "");
  const channels = link.channels || selectedChannels();
  fillChannelList(channels.length ? channels : DEFAULT_CHANNELS);
  buildCharts(selectedChannels());
  const all = seasonSpan();
  const from = site.view.to ? site.view.from : (link.from || all.from), to = site.view.to ? site.view.to : (link.to || all.to);
  await setView(from, to);
  await Promise.all([showPasses(), showDownloads(), showFrames()]);
  if (!$("beacons").hidden) showBeacons();
  site.shownId = manifest.id;
  // What the new manifest no longer names is let go: a tab left open for a season stays small.
  const named = new Set(manifest.files);
  for (const name of [...site.files.keys()]) if (!named.has(name)) site.files.delete(name);
}

// A server keeps the site current: a new manifest shows the new pass without a reload.
async function watch() {
  try {
    const status = await fetch("status.json", { cache: "no-cache" });
    if (status.ok) {
      const s = await status.json();
      $("problem").hidden = s.ok;
      $("problem").textContent = s.problem;
    }
    const m = await loadManifest();
    if (m.id !== site.shownId) await showAll(m, readLink());
  } catch (e) { /* a static host, or the server gone for a moment */ }
  setTimeout(watch, 3000);
}

async function start() {
  const link = readLink();
  $("beacon-filter").value = link.query;
  for (const b of document.querySelectorAll("[data-zoom]")) b.onclick = () => zoom(b.dataset.zoom);
  for (const b of document.querySelectorAll("[data-pan]")) b.onclick = () => pan(Number(b.dataset.pan));
  $("beacon-filter").oninput = showBeacons;
  $("beacon-in-span").onchange = showBeacons;
  $("picture-view").querySelector("button").onclick = () => $("picture-view").close();
  window.addEventListener("hashchange", () => {
    showSection(readLink().view);
    showWantedDownload();
  });
  window.addEventListener("resize", () => { for (const c of site.charts) if (c.plot) c.plot.setSize({ width: chartWidth(), height: 180 }); });
  showSection(link.view);
  for (;;) {
    try {
      await showAll(await loadManifest(true), link);
      $("problem").hidden = true;
      break;
    } catch (e) {
      // A server that has just started is still writing the site.
      $("problem").hidden = false;
      $("problem").textContent = "The season could not be read yet (" + e.message + "); trying again.";
      await new Promise((r) => setTimeout(r, 2000));
    }
  }
  setTimeout(watch, 3000);
}

start();
