# The Debian package, made by CPack from the install rules:
#   cpack --config <build>/CPackConfig.cmake -G DEB    (see scripts/package.sh)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellicor)
set(CPACK_PACKAGE_VENDOR "The Vellicor developers")
set(CPACK_PACKAGE_CONTACT "Seed 75a81dce maintainers <maintainers@users.noreply.c-seed-75a81dce.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.vellicor.net/wallpaper/index.htm")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vellicor_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the synopsis, the rest the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "desktop wallpaper changer with a timer
Vellicor changes the desktop wallpaper on a timer. Point it at a folder of
pictures (BMP, GIF, JPEG, PNG); every few minutes or seconds the next picture,
in list order or at random, becomes the wallpaper.
.
It works with GNOME, Cinnamon, MATE, Xfce, KDE Plasma, LXQt, Sway and other
wlroots compositors, Hyprland and plain X11 window managers, and offers a
folder browser with a preview, favourite folders, a slide show and a tray
icon. The command vellicor --next changes the picture from a key binding.")

# The libraries come from the binary (dpkg-shlibdeps). The desktop tools are
# only needed on their own desktops: gsettings serves the most common ones
# (GNOME, Cinnamon, MATE); Hyprland's hyprctl has no Debian package yet.
# xdg-utils (xdg-open) opens pictures, folders, logs and web pages;
# qt6-wayland makes the program native on a Wayland session.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-bin, fonts-liberation, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xfconf, pcmanfm-qt, sway | swaybg")

include(CPack)
