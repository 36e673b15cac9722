// libasound, loaded at the first call that needs it.
//
// The sound output (and Flite's own, linked in from its static archive)
// call ALSA's functions by name. These definitions take those calls and pass
// them on to libasound.so.2, opened at the first of them: linked in, the
// library (a megabyte, with some seven hundred symbols to bind) would be
// loaded at every start, before the first screen, though most runs sound
// nothing until later, if at all. Without the library every call fails as
// a missing sound card does, and nothing sounds.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <cerrno>

namespace {

void* library() {
  // Never closed: the sound card's plugins stay loaded with it.
  static void* const handle = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's own function of that name, nullptr without the library.
template <typename F>
F* real(const char* name) {
  void* h = library();
  // POSIX guarantees that a function's address survives the round trip
  // through void*.
  return h != nullptr ? reinterpret_cast<F*>(::dlsym(h, name)) : nullptr;
}

}  // namespace

// Defines ALSA's function `name` as a call of the library's, `fail` without
// it.
#define VOK_ALSA(result, name, params, args, fail)                        \
  extern "C" result name params {                                         \
    static decltype(&::name) const real_ = real<decltype(::name)>(#name); \
    return real_ != nullptr ? real_ args : (fail);                        \
  }

// NOLINTBEGIN: C entry points of ALSA's own names and signatures
VOK_ALSA(int, snd_lib_error_set_handler, (snd_lib_error_handler_t h), (h), -ENODEV)
VOK_ALSA(const char*, snd_strerror, (int e), (e), "ALSA fehlt")
VOK_ALSA(int, snd_config_update_free_global, (), (), 0)
VOK_ALSA(int, snd_pcm_open, (snd_pcm_t * *pcm, const char* name, snd_pcm_stream_t s, int mode),
         (pcm, name, s, mode), -ENODEV)
VOK_ALSA(int, snd_pcm_close, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(int, snd_pcm_set_params,
         (snd_pcm_t * pcm, snd_pcm_format_t format, snd_pcm_access_t access, unsigned int channels,
          unsigned int rate, int resample, unsigned int latency),
         (pcm, format, access, channels, rate, resample, latency), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params, (snd_pcm_t * pcm, snd_pcm_hw_params_t* p), (pcm, p), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params_any, (snd_pcm_t * pcm, snd_pcm_hw_params_t* p), (pcm, p), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params_set_access,
         (snd_pcm_t * pcm, snd_pcm_hw_params_t* p, snd_pcm_access_t a), (pcm, p, a), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params_set_channels,
         (snd_pcm_t * pcm, snd_pcm_hw_params_t* p, unsigned int n), (pcm, p, n), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params_set_format,
         (snd_pcm_t * pcm, snd_pcm_hw_params_t* p, snd_pcm_format_t f), (pcm, p, f), -ENODEV)
VOK_ALSA(int, snd_pcm_hw_params_set_rate,
         (snd_pcm_t * pcm, snd_pcm_hw_params_t* p, unsigned int rate, int dir), (pcm, p, rate, dir),
         -ENODEV)
VOK_ALSA(size_t, snd_pcm_hw_params_sizeof, (), (), 0)
VOK_ALSA(int, snd_pcm_drain, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(int, snd_pcm_drop, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(int, snd_pcm_prepare, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(int, snd_pcm_start, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(int, snd_pcm_resume, (snd_pcm_t * pcm), (pcm), -ENODEV)
VOK_ALSA(snd_pcm_state_t, snd_pcm_state, (snd_pcm_t * pcm), (pcm), SND_PCM_STATE_DISCONNECTED)
VOK_ALSA(int, snd_pcm_wait, (snd_pcm_t * pcm, int timeout), (pcm, timeout), -ENODEV)
VOK_ALSA(snd_pcm_sframes_t, snd_pcm_writei,
         (snd_pcm_t * pcm, const void* buffer, snd_pcm_uframes_t size), (pcm, buffer, size),
         -ENODEV)
VOK_ALSA(int, snd_pcm_recover, (snd_pcm_t * pcm, int err, int silent), (pcm, err, silent), -ENODEV)
VOK_ALSA(int, snd_pcm_delay, (snd_pcm_t * pcm, snd_pcm_sframes_t* delay), (pcm, delay), -ENODEV)
// NOLINTEND
