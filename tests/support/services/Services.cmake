# The real services some tests need, each a CTest fixture started on loopback inside its
# own folder of the build tree (see quorvane_add_service in cmake/QuorvaneTesting.cmake).

# keyring: a private session bus with gnome-keyring's Secret Service, for the keychain.
quorvane_add_service(keyring
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/keyring/keyring.sh
    ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=@DIR@/bus")

# keyring_locked: the same on a bus of its own, for the test that locks the keyring.
quorvane_add_service(keyring_locked
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/keyring/keyring.sh
    ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=@DIR@/bus")

# keyring_screens_locked: the same again, for the STREAM tab's test that locks the keyring.
quorvane_add_service(keyring_screens_locked
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/keyring/keyring.sh
    ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=@DIR@/bus")

# pulse: a private PulseAudio server with the null sinks "station" and "phones", for the
# real device path of the audio layer and the engine, and "micfeed", whose monitor is the
# default source: the microphone of the recorder and the live voice.
quorvane_add_service(pulse
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/pulse/pulse.sh
    ENV "PULSE_SERVER=unix:@DIR@/native" "PULSE_RUNTIME_PATH=@DIR@/run")

# icecast: Debian's icecast2 on free loopback ports with a generated config (plain, TLS and
# a Shoutcast-compatible mount), for the stream source clients.
quorvane_add_service(icecast
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/icecast/icecast.sh
    ENV "QUORVANE_ICECAST_DIR=@DIR@" "QUORVANE_ICECAST_SCRIPT=${CMAKE_CURRENT_LIST_DIR}/icecast/icecast.sh")

# The stream server started by an ordinary user (as nobody when the suite runs as root).
add_test(NAME icecast.ordinary_user COMMAND ${CMAKE_CURRENT_LIST_DIR}/icecast/ordinary-user-test.sh)
set_tests_properties(icecast.ordinary_user PROPERTIES TIMEOUT 60)
