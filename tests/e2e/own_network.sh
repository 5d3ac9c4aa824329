#!/bin/sh
# Runs a command in a network namespace of its own, with its loopback up: each end-to-end test has
# a 127.0.0.1 of its own, so tests that serve their page on the same port run beside each other.
# A caller other than root is mapped to root inside a user namespace of its own.
# `own_network.sh true` tells whether this machine allows it.
set -e
[ "$(id -u)" -eq 0 ] || map=--map-root-user
ip=$(command -v ip || echo /usr/sbin/ip)
exec unshare --net ${map:-} -- sh -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
