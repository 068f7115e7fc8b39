#!/usr/bin/env python3
"""The attack on two computers sharing one log: both computers' tovikka-cli at random (pees,
poops, feeds and ends of feeds) for five minutes through two real Syncthing instances, then the
counts: acknowledged records missing on each computer, feeds torn (a duration or breast that
no acknowledged end of feed gave), conflict copies and sync temporary files in the data
folders. It prints the figures as JSON and fails when any of them is not 0 or the two
computers' views differ.

Usage: sync_attack.py --syncthing PATH --cli PATH --window PATH [--seconds N] [--seed N]
       [--taps] [--keep DIR]
(The window only reloads at the end, so that each computer's five files show the other's
events; with --taps it is tapped during the run as well.)
"""
import sys

import two_computers_test

if __name__ == "__main__":
    sys.exit(two_computers_test.main(seconds=300, taps=False))
