#!/usr/bin/env bash
# The crawler (crawl.sh) on a German device: the same screens with German texts.
CRAWL_LANGUAGE=1 exec bash "$(dirname "$0")/crawl.sh" "$@"
