# The browser build: the core and the web backend compiled with Debian's emscripten
# into build-web/, a folder of static files any web server can host.
#   make web        builds it        make serve-web   serves it on localhost
#   make test-web   plays it in headless chromium (part of make test)
WEB_BUILD := build-web
WEB_OBJ := $(WEB_BUILD)/obj
WEB_PACKAGES := emscripten chromium
WEB_NODE_MODULES := web/node_modules/.package-lock.json
# This image's node is not Debian's own; emscripten's optimizer needs Debian's acorn.
export NODE_PATH := /usr/share/nodejs
WEB_CXX := em++
WEB_CXXFLAGS := -std=c++20 -O2 -fwrapv -ffp-contract=off -fno-fast-math -Wall -Wextra \
                -Wno-missing-field-initializers -Isrc -I$(BUILD)/generated -include platform/web/web_compat.h -MMD -MP
# Asyncify lets the core's blocking loops return to the browser at every present and
# wait; the core makes no indirect calls on those paths, so none is instrumented.
WEB_LDFLAGS := -O2 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_STACK_SIZE=65536 \
               -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createMireloCore -sENVIRONMENT=web \
               -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=67108864 \
               -sEXPORTED_RUNTIME_METHODS=callMain \
               -sASYNCIFY_IMPORTS=web_host_wait_tick,web_host_yield --js-library web/mirelo-yield.js

WEB_CORE_SOURCES := $(filter-out src/shell/main.cpp,$(wildcard src/common/*.cpp src/shell/*.cpp \
    src/display/*.cpp src/synth/*.cpp src/texture/*.cpp src/engine3d/*.cpp src/scenes/*.cpp src/data/*.cpp)) \
    $(wildcard src/platform/web/*.cpp)
WEB_MODULE_SOURCES := $(WEB_OBJ)/module1_image.cpp $(WEB_OBJ)/module2_image.cpp
.SECONDARY: $(WEB_MODULE_SOURCES)
WEB_OBJECTS := $(patsubst %.cpp,$(WEB_OBJ)/%.o,$(WEB_CORE_SOURCES)) $(WEB_MODULE_SOURCES:.cpp=.o)
WEB_FONT := /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
WEB_PAGE_FILES := index.html mirelo.js mirelo-audio.js
WEB_STATIC := $(addprefix $(WEB_BUILD)/,$(WEB_PAGE_FILES) libopenmpt.worklet.js LiberationSans-Regular.ttf \
    LICENSE-chiptune3.txt LICENSE-LiberationSans.txt)

.PHONY: web web-files serve-web test-web deps-web
deps: deps-web
test: test-web

deps-web:
	@missing=$$(for p in $(WEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	command -v node >/dev/null || missing="$$missing nodejs"; \
	command -v npm >/dev/null || missing="$$missing npm"; \
	if [ -n "$$missing" ]; then \
		echo "installing:" $$missing; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

$(WEB_NODE_MODULES): web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund --loglevel=error
	touch $@

# The module images come from the native build's module compiler, so that is built
# first; the second make then sees them as plain files.
web: deps
	$(MAKE) build
	$(MAKE) -j $(JOBS) web-files

web-files: $(WEB_BUILD)/mirelo-core.js $(WEB_STATIC)

$(WEB_BUILD)/mirelo-core.js: $(WEB_OBJECTS) web/mirelo-yield.js
	$(WEB_CXX) $(WEB_LDFLAGS) $(WEB_OBJECTS) -o $@

$(WEB_OBJ)/%.o: %.cpp
	@mkdir -p $(dir $@)
	$(WEB_CXX) $(WEB_CXXFLAGS) -c $< -o $@

$(WEB_OBJ)/module%_image.o: $(WEB_OBJ)/module%_image.cpp
	$(WEB_CXX) $(WEB_CXXFLAGS) -c $< -o $@

$(WEB_OBJ)/module%_image.cpp: $(BUILD)/generated/module%.xm $(BUILD)/generated/module%_image.cpp web/embed-module.mjs
	@mkdir -p $(dir $@)
	node web/embed-module.mjs $(BUILD)/generated/module$*.xm $(BUILD)/generated/module$*_image.cpp $@

$(WEB_BUILD)/%: web/%
	@mkdir -p $(dir $@)
	cp $< $@

$(WEB_BUILD)/libopenmpt.worklet.js: $(WEB_NODE_MODULES)
	cp web/node_modules/chiptune3/libopenmpt.worklet.js $@

$(WEB_BUILD)/LICENSE-chiptune3.txt: $(WEB_NODE_MODULES)
	cp web/node_modules/chiptune3/LICENSE $@

$(WEB_BUILD)/LiberationSans-Regular.ttf: $(WEB_FONT)
	@mkdir -p $(dir $@)
	cp $< $@

$(WEB_BUILD)/LICENSE-LiberationSans.txt:
	@mkdir -p $(dir $@)
	cp /usr/share/doc/fonts-liberation2/copyright $@

serve-web: web
	node web/serve.mjs $(WEB_BUILD)

test-web: web
	node --test tests/web/*.test.mjs

-include $(shell find $(WEB_OBJ) -name '*.d' 2>/dev/null)

.PHONY: bench-web
bench-web: web
	node web/bench-pacing.mjs $(WEB_BUILD)

.PHONY: clean-web
clean: clean-web
clean-web:
	rm -rf $(WEB_BUILD)
