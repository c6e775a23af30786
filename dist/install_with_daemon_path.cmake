# Install-time step of tavrex_install_with_daemon_path (dist/CMakeLists.txt).
# Here CMAKE_INSTALL_PREFIX is the prefix of the install being made, and
# file(INSTALL) puts DESTDIR in front of it.

set(prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" prefix "${prefix}")

if(IS_ABSOLUTE "${tavrex_daemon_dir}")
    set(TAVREX_DAEMON "${tavrex_daemon_dir}/tavrex-mouse")
else()
    set(TAVREX_DAEMON "${prefix}/${tavrex_daemon_dir}/tavrex-mouse")
endif()

# As GNUInstallDirs has it: the prefixes / and /usr keep their configuration
# in /etc, every other prefix under itself.
if(IS_ABSOLUTE "${tavrex_sysconfdir}")
    set(sysconfdir "${tavrex_sysconfdir}")
elseif(prefix STREQUAL "" OR prefix STREQUAL "/usr")
    set(sysconfdir "/${tavrex_sysconfdir}")
else()
    set(sysconfdir "${prefix}/${tavrex_sysconfdir}")
endif()

string(REPLACE "<sysconfdir>" "${sysconfdir}" destination "${tavrex_destination}")
if(NOT IS_ABSOLUTE "${destination}")
    set(destination "${prefix}/${destination}")
endif()

# One file per destination, so that installs to different roots can run at once.
string(MD5 root_key "$ENV{DESTDIR}${destination}")
set(generated "${tavrex_generated_dir}/${root_key}/${tavrex_name}")
configure_file("${tavrex_template}" "${generated}" @ONLY)

if(tavrex_mode STREQUAL "program")
    set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE PERMISSIONS ${permissions} FILES "${generated}")
