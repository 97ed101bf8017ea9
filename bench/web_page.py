#!/usr/bin/python3
"""The season's page in headless Chromium, by the browser's own performance timing: the first
chart after navigation, each zoom step (asked for to drawn), and what the first view transferred.
Prints rows of bench/web.sh's table. Usage: web_page.py URL"""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

options = Options()
for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1400,1000", "--disable-dev-shm-usage"]:
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait(script, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError("waited in vain: " + script)


try:
    driver.get(sys.argv[1])
    first = wait("const e = performance.getEntriesByName('first-chart'); return e.length ? e[0].startTime : 0")
    # The first view whole: the tables load beside the charts.
    wait("return document.querySelectorAll('#frame-table tbody tr').length")
    time.sleep(1)
    transferred = driver.execute_script(
        "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
        ".reduce((sum, e) => sum + (e.transferSize || e.encodedBodySize || 0), 0)")
    steps = []
    for step in ["in", "in", "in", "day", "pass", "out", "week", "all", "in", "in"]:
        views = int(driver.execute_script("return Number(document.body.dataset.views)"))
        driver.execute_script(f"zoom('{step}')")
        wait(f"return Number(document.body.dataset.views) > {views}")
        duration = driver.execute_script(
            f"return performance.getEntriesByName('view-{views + 1}')[0].duration")
        resolution = driver.find_element("id", "resolution").text
        steps.append((step, duration, resolution))
    print(f"| Chromium: first chart drawn after navigation (whole season) | {first:.0f} ms | <= 1000 ms |")
    print(f"| Chromium: transferred for the first view | {transferred / 1e6:.2f} MB | <= 1.5 MB |")
    worst = max(d for _, d, _ in steps)
    shown = ", ".join(f"{s} {d:.0f} ms ({r})" for s, d, r in steps)
    print(f"| Chromium: zoom steps, the slowest {worst:.0f} ms | {shown} | each <= 100 ms |")
finally:
    driver.quit()
