"""Headless Chromium for the drive report's tests, driven by chromedriver through Selenium."""

import os
import shutil
import sys
import tempfile

SKIP = 77  # CTest's SKIP_RETURN_CODE: no browser here


def open_browser(width=1280, height=720):
    """A fresh headless Chromium, or exits with SKIP when Chromium or Selenium is missing."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        print("python3-selenium is not installed: skipped", file=sys.stderr)
        sys.exit(SKIP)
    driver_path = shutil.which("chromedriver")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not driver_path or not chromium:
        print("chromium or chromium-driver is not installed: skipped", file=sys.stderr)
        sys.exit(SKIP)
    profile = tempfile.mkdtemp(prefix="corvane-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.corvane_profile = profile
    return driver


def close_browser(driver):
    profile = driver.corvane_profile
    try:
        driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def page_url(path):
    return "file://" + os.path.abspath(path)
