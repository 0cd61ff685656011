# Which folder of a layer may include which other folder of the same layer; a folder always includes its
# own files. The folders form a tree, as the layers do: the build stops on an include this list does not
# allow, and on a list that lets folders include each other in a cycle (src/check-includes.cmake).

# base: core and the platform seams, then the app-wide state, the request helper, the service areas.
allow(core)
allow(platform core)
allow(state core platform)
allow(services core platform state)
set(below_areas core platform state services)
allow(services/wallets ${below_areas})
allow(services/account ${below_areas})
allow(services/markets ${below_areas})
allow(services/shell ${below_areas} services/markets)
allow(services/exchange ${below_areas} services/shell)
allow(services/trading ${below_areas} services/exchange)
allow(services/community ${below_areas} services/exchange services/trading)
allow(services/dashboard ${below_areas} services/account services/exchange services/menubar services/shell
      services/wallets)
allow(services/hub ${below_areas} services/account)
allow(services/support ${below_areas} services/account)
allow(services/menubar ${below_areas} services/account services/exchange services/shell services/wallets)
allow(services/notifications ${below_areas} services/account services/menubar)

# kit: the widgets, which know no area of the app; of base they use the lower folders, the request helper
# and the shell's theme, currency and export.
allow(widgets)
allow_below(kit core platform state services services/shell)

# app: the screens of each area, the shell that hosts the tabs, and start-up above them all.
allow(screens/account)
allow(screens/wallets)
allow(screens/markets)
allow(screens/notifications)
allow(screens/support)
allow(screens/community)
allow(screens/hub screens/community)
allow(screens/exchange screens/markets)
allow(screens/trading screens/community screens/exchange screens/markets screens/notifications)
allow(screens/dashboard screens/community screens/exchange screens/markets screens/trading screens/wallets)
allow(screens/settings screens/account screens/community screens/notifications screens/support screens/trading)
allow(screens/shell screens/account screens/community screens/dashboard screens/hub screens/markets
      screens/notifications screens/settings screens/wallets)
allow(app screens/account screens/shell)
