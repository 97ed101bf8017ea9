#!/usr/bin/python3
"""The season's page in a real browser (Debian's chromium through chromedriver), served by
tarvik-decode --serve: the sample pass and a generated season of three stations. The data the
page reads equal what --csv and --missing give for the same archive; the charts hold the
records; zooming changes the span on show; a picture displays; nothing goes to the console.

Usage: SeasonPageTest.py --decode EXE --make-pass EXE --source DIR [--work DIR] [--screenshots DIR]
Exits 77 (skipped) when chromium, chromedriver or selenium is missing."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CHROMEDRIVER = "/usr/bin/chromedriver"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs)


def archive_of(decode, archive, captures):
    for call, capture in captures:
        run(decode, "-q", "--archive", archive, "--callsign", call, capture)


class Served:
    """tarvik-decode --serve on a free loopback port, ended with the test."""

    def __init__(self, decode, archive):
        self.process = subprocess.Popen([decode, "--from-archive", archive, "--serve", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        check(line.startswith("serving http://127.0.0.1:"), "serve says where: " + line)
        self.url = line.split()[1]
        for _ in range(100):
            try:
                with urllib.request.urlopen(self.url + "site.json") as answer:
                    self.manifest = json.load(answer)
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("the site never appeared at " + self.url)

    def data(self, name):
        with urllib.request.urlopen(self.url + "data/" + name) as answer:
            return json.load(answer)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def csv_rows(decode, archive):
    text = run(decode, "-q", "--from-archive", archive, "--locale", "C", "--csv", "-").stdout
    return [line.rstrip("\r").rstrip(";").split(";") for line in text.splitlines()[1:] if line.strip()]


def check_data_equal_the_archive(decode, archive, served, name):
    rows = csv_rows(decode, archive)
    m = served.manifest
    check(m["records"] == len(rows), f"{name}: {m['records']} records on the site, {len(rows)} in the CSV")
    row = 0
    for day in m["days"]:
        for channel in range(40):
            values = served.data(day["c"][channel])
            for k, value in enumerate(values):
                if "%.2f" % value != rows[row + k][channel]:
                    check(False, f"{name}: {day['date']} record {row + k + 1} channel {channel}: "
                                 f"{value} on the site, {rows[row + k][channel]} in the CSV")
                    return
        row += day["records"]
    missing = run(decode, "-q", "--from-archive", archive, "--missing", "-").stdout.splitlines()
    downloads = served.data(m["downloads"]["file"])
    check(downloads["lines"] == missing, f"{name}: the downloads table is the missing list")


def browser():
    options = Options()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1000",
                     "--disable-dev-shm-usage"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def wait_for(driver, script, what, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    check(False, "waited in vain for " + what)
    return None


def views_drawn(driver):
    return int(driver.execute_script("return Number(document.body.dataset.views || 0)"))


def check_page(driver, served, name, screenshots):
    driver.get_log("browser")  # what an earlier page said is not this one's
    driver.get(served.url)
    wait_for(driver, "return performance.getEntriesByName('first-chart').length", name + ": the first chart")
    points = driver.execute_script(
        "return site.charts.map(c => c.plot.data[1].filter(v => v !== null).length)")
    resolution = driver.find_element("id", "resolution").text
    records = served.manifest["records"]
    if resolution == "every record":
        check(all(p == records for p in points), f"{name}: every chart holds the {records} records: {points}")
    else:
        check(resolution.startswith("min/max per"), f"{name}: a season shows min/max envelopes: {resolution}")
        lows = driver.execute_script("return site.charts[0].plot.data[1]")
        highs = driver.execute_script("return site.charts[0].plot.data[2]")
        check(all(lo is None or lo <= hi for lo, hi in zip(lows, highs)), f"{name}: each envelope's low is below its high")
        check(sum(1 for lo in lows if lo is not None) > 10, f"{name}: the envelope has points")
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, f"season-{name}-charts.png"))
    before = driver.find_element("id", "span-on-show").text
    drawn = views_drawn(driver)
    driver.find_element("css selector", "[data-zoom='in']").click()
    wait_for(driver, f"return Number(document.body.dataset.views) > {drawn}", name + ": the zoomed view")
    check(driver.find_element("id", "span-on-show").text != before, f"{name}: zooming in changes the span on show")
    check("from=" in driver.current_url, f"{name}: the view has a link: {driver.current_url}")
    if name == "season":
        drawn = views_drawn(driver)
        driver.execute_script("zoom('pass')")
        wait_for(driver, f"return Number(document.body.dataset.views) > {drawn}", "the pass view")
        check(driver.find_element("id", "resolution").text == "every record", "a pass shows every record")
        # At this depth the record under the pointer says its number, receive time and stations.
        over = driver.find_element("css selector", "#chart-stack .u-over")
        ActionChains(driver).move_to_element(over).perform()
        hover = wait_for(driver, "return document.querySelector('.chart-hover').textContent", "the hover line")
        check(bool(hover) and hover.startswith("record ") and " by " in hover, f"the hover names the record: {hover}")
        if screenshots:
            driver.save_screenshot(os.path.join(screenshots, "season-season-pass.png"))
    driver.get(served.url + "#view=downloads")
    driver.refresh()
    picture = wait_for(driver, "const i = document.querySelector('.thumbs img');"
                               "return i && i.complete && i.naturalWidth > 0 ? i.naturalWidth : 0",
                       name + ": a picture")
    check(bool(picture), f"{name}: a picture displays")
    if screenshots:
        driver.save_screenshot(os.path.join(screenshots, f"season-{name}-downloads.png"))
    last = served.data(served.manifest["downloads"]["file"])["downloads"][-1]["ground"]
    driver.get(served.url + f"#view=downloads&dl={last:05d}")
    driver.refresh()
    marked = wait_for(driver, f"const r = document.getElementById('download-{last}'); return r && r.classList.contains('wanted')",
                      name + ": a download's link")
    check(bool(marked), f"{name}: the link of download {last:05d} shows it")
    driver.get(served.url + "#view=beacons")
    driver.refresh()
    driver.find_element("id", "beacon-in-span").click()  # the whole season
    counted = wait_for(driver, "return document.getElementById('beacon-count').textContent", name + ": the beacons")
    box = driver.find_element("id", "beacon-filter")
    box.send_keys("no such beacon text")
    wait_for(driver, "return document.getElementById('beacon-count').textContent.startsWith('0 of')", name + ": the filter")
    check(counted and not counted.startswith("0 of"), f"{name}: the beacons are listed: {counted}")
    driver.get(served.url + "#view=passes")
    driver.refresh()
    rows = wait_for(driver, "return document.querySelectorAll('#pass-table tbody tr').length", name + ": the passes")
    check(rows == served.manifest["passes"]["count"], f"{name}: a row for every pass ({rows})")
    errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check(not errors, f"{name}: no console error: {errors}")
    driver.get("about:blank")  # before its server ends


def check_static_host(driver, decode, archive, work):
    """The site as --web writes it, served by a plain static server (Python's), as any web host would."""
    site = os.path.join(work, "static-site")
    run(decode, "-q", "--from-archive", archive, "--web", site)
    host = subprocess.Popen([sys.executable, "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            env=dict(os.environ, PYTHONUNBUFFERED="1"))
    try:
        line = host.stdout.readline()  # "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        url = "http://127.0.0.1:" + line.split(" port ")[1].split()[0] + "/"
        driver.get_log("browser")
        driver.get(url)
        wait_for(driver, "return performance.getEntriesByName('first-chart').length", "the static site's first chart")
        time.sleep(3.5)  # the page's first look for news
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, f"a static host: no console error: {errors}")
        driver.get("about:blank")
    finally:
        host.terminate()
        host.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--decode", required=True)
    parser.add_argument("--make-pass", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work")
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    if not (os.path.exists(CHROMEDRIVER) and shutil.which("chromium")):
        print("skipped: chromium and chromium-driver are not installed")
        return 77
    work = args.work or tempfile.mkdtemp(prefix="tarvik-page-")
    os.makedirs(work, exist_ok=True)
    sample = os.path.join(work, "sample.sqlite")
    season = os.path.join(work, "season.sqlite")
    for f in (sample, season):
        if os.path.exists(f):
            os.remove(f)
    archive_of(args.decode, sample, [("OH2TRK", os.path.join(args.source, "samples", "tarvik_pass.kss"))])
    run(args.make_pass, "--season", "10", "--stations", "3", "--out-dir", work)
    archive_of(args.decode, season, [(c, os.path.join(work, f"season_{c}.kss")) for c in ("OH2TRK", "DL9TRK", "K1TRK")])
    driver = browser()
    try:
        for name, archive in (("sample", sample), ("season", season)):
            served = Served(args.decode, archive)
            try:
                check_data_equal_the_archive(args.decode, archive, served, name)
                check_page(driver, served, name, args.screenshots)
            finally:
                served.close()
        check_static_host(driver, args.decode, sample, work)
    finally:
        driver.quit()
    print(f"{len(failures)} failures" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
