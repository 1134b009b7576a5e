#!/bin/sh
# Runs the four data-path benchmarks one after the other and prints each
# one's ratio to its baseline of the same run, beside its goal:
#   .Dat reading       ratio to a memchr count of the line ends     <= 5, and >= 1 GB/s
#   .Dat saving        ratio to one write + fdatasync of the bytes  <= 1.5
#   delimited export   ratio to one write + fdatasync of the bytes  <= 1.5
#   transfer           % added to the line time, % CPU of the wall  < 1, < 5
#   Retrieve Log with its window at 9600 and 38400 bit/s: % CPU     < 5
#   Retrieve Log through a call   ratio to its CPU on a cable       <= 1.3
#   zoom-out           median time / 15 ms                          < 1
# Usage: bench/goals.sh [build folder]   (default: build)
set -e
b=${1:-build}/bench
export QT_QPA_PLATFORM=offscreen
run() { "$@" --benchmark_counters_tabular=false 2>/dev/null | grep -E '^BM_'; }
run "$b/datfile_bench"
run "$b/export_bench"
run "$b/download_transfer_bench"
run "$b/graph_zoom_bench" --benchmark_filter=ZoomOut
