# Front door of the project: `make run` starts the editor on the sample data,
# `make test` checks the order of the libraries, builds with the sanitizers
# and runs every test, then builds and runs them again optimised as the
# product ships (a test that only holds without optimisation fails there).
JOBS   ?= $(shell nproc)
RUNDIR := build/release
TESTDIR := build/test
RELTESTDIR := build/release-test
# The optimised test build: the product's -O2, with line tables only (all the
# crash handler's tests read), which halves what full debug information costs.
RELTESTFLAGS := -O2 -g1 -DNDEBUG

.PHONY: run test deps build bench fuzz clean game soak

deps:
	@scripts/install-deps

$(RUNDIR)/build.ninja: | deps
	cmake -S . -B $(RUNDIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_TESTS=OFF

$(TESTDIR)/build.ninja: | deps
	cmake -S . -B $(TESTDIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPV_SANITIZE=ON -DPV_BENCH=OFF

$(RELTESTDIR)/build.ninja: | deps
	cmake -S . -B $(RELTESTDIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_TESTS=ON -DPV_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(RELTESTFLAGS)" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(RELTESTFLAGS)"

build: deps $(RUNDIR)/build.ninja
	cmake --build $(RUNDIR) -j $(JOBS)

run: build
	@scripts/run-editor $(RUNDIR)

# The game on the tiny level, written under the build folder when missing:
# in an SDL2 window until it is closed, or headless for 300 frames where
# there is no display.
GAMEDIR := $(RUNDIR)/tiny-level
game: deps $(RUNDIR)/build.ninja
	cmake --build $(RUNDIR) -j $(JOBS) --target game make_tiny_level
	@test -f $(GAMEDIR)/data/levels/tiny/level.xml || $(RUNDIR)/bin/make_tiny_level $(GAMEDIR)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY$$SDL_VIDEODRIVER" ]; then \
	  cd $(GAMEDIR) && $(abspath $(RUNDIR))/bin/game; \
	else \
	  echo "game: no display, running headless for 300 frames"; \
	  cd $(GAMEDIR) && $(abspath $(RUNDIR))/bin/game -headless -frames 300; \
	fi

# The demo level played long on the release build: the game's report every
# 10,000 frames (live objects, the kernel pool's high-water mark), then the
# saved scene's hash, which two soaks of one tree share.
SOAKDIR := $(RUNDIR)/soak
SOAK_FRAMES ?= 100000
soak: deps $(RUNDIR)/build.ninja
	cmake --build $(RUNDIR) -j $(JOBS) --target game make_demo_level
	rm -rf $(SOAKDIR) && $(RUNDIR)/bin/make_demo_level $(SOAKDIR)
	cd $(SOAKDIR) && $(abspath $(RUNDIR))/bin/game -headless -fixedstep 20 -frames $(SOAK_FRAMES) \
	  -report 10000 -level 'data\levels\demo' -save demo.sav
	@echo "saved scene: $$(sha256sum $(SOAKDIR)/demo.sav | cut -d' ' -f1)"

test: deps $(TESTDIR)/build.ninja $(RELTESTDIR)/build.ninja
	scripts/check-layering
	cmake --build $(TESTDIR) -j $(JOBS)
	cd $(TESTDIR) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(RELTESTDIR) -j $(JOBS)
	cd $(RELTESTDIR) && ctest --output-on-failure -j $(JOBS)

# Mutation runs of every fuzz target with clang's libFuzzer, FUZZ_SECONDS
# each, FUZZ_JOBS at once (every processor unless told); new findings land
# in build/fuzz as crash-* files.
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= $(JOBS)
fuzz: deps
	FUZZ_JOBS=$(FUZZ_JOBS) tests/fuzz/run-fuzz $(abspath build/fuzz) $(FUZZ_SECONDS)

bench: build
	@for b in $(RUNDIR)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build
