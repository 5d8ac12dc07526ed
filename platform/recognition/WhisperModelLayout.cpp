/*
 * Lists the tensors a whisper header implies, in file order. The encoder's stem and final norm
 * come first, then each encoder block's MLP and self-attention. The decoder's embeddings and norm
 * follow, then each decoder block's MLP, self-attention and cross-attention. The helpers append to
 * one shared vector, and everything is 32-bit floats except the weight matrices and the
 * convolution kernels.
 */
#include "recognition/WhisperModelLayout.h"

namespace velmarin::platform::recognition {

namespace {

using Storage = TensorStorage;

void add(std::vector<TensorSpec>& list, std::string name, std::vector<std::int64_t> shape, Storage storage = Storage::f32) {
    list.push_back({std::move(name), std::move(shape), storage});
}

// One attention block's projections under `prefix` (the key has no bias).
void attention(std::vector<TensorSpec>& list, const std::string& prefix, std::int64_t state) {
    add(list, prefix + "_ln.weight", {state});
    add(list, prefix + "_ln.bias", {state});
    for (const char* part : {"query", "key", "value", "out"}) {
        add(list, prefix + "." + part + ".weight", {state, state}, Storage::weight);
        // The key has no bias, so each attention block adds 2 + 4 + 3 = 9 tensors.
        if (std::string(part) != "key") add(list, prefix + "." + part + ".bias", {state});
    }
}

void mlp(std::vector<TensorSpec>& list, const std::string& prefix, std::int64_t state) {
    add(list, prefix + ".mlp_ln.weight", {state});
    add(list, prefix + ".mlp_ln.bias", {state});
    // Shapes are in ggml's order, fastest dimension first: a state of 512 gives {512, 2048} here
    // and {2048, 512} for mlp.2.
    add(list, prefix + ".mlp.0.weight", {state, 4 * state}, Storage::weight);
    add(list, prefix + ".mlp.0.bias", {4 * state});
    add(list, prefix + ".mlp.2.weight", {4 * state, state}, Storage::weight);
    add(list, prefix + ".mlp.2.bias", {state});
}

}  // namespace

std::vector<TensorSpec> tensorsOf(const WhisperHeader& h) {
    std::vector<TensorSpec> list;
    const std::int64_t audio = h.audioState, text = h.textState;
    add(list, "encoder.positional_embedding", {audio, h.audioContext});
    add(list, "encoder.conv1.weight", {3, h.mels, audio}, Storage::convolution);
    add(list, "encoder.conv1.bias", {1, audio});
    add(list, "encoder.conv2.weight", {3, audio, audio}, Storage::convolution);
    add(list, "encoder.conv2.bias", {1, audio});
    add(list, "encoder.ln_post.weight", {audio});
    add(list, "encoder.ln_post.bias", {audio});
    // Each encoder block adds 6 + 9 = 15 tensors, and a layer count of zero or less adds none.
    for (int i = 0; i < h.audioLayers; ++i) {
        const std::string block = "encoder.blocks." + std::to_string(i);
        mlp(list, block, audio);
        attention(list, block + ".attn", audio);
    }
    add(list, "decoder.positional_embedding", {text, h.textContext});
    add(list, "decoder.token_embedding.weight", {text, h.vocabulary}, Storage::weight);
    add(list, "decoder.ln.weight", {text});
    add(list, "decoder.ln.bias", {text});
    // Each decoder block adds 6 + 9 + 9 = 24 tensors, so the list holds 11 + 15 × audioLayers + 24
    // × textLayers in all.
    for (int i = 0; i < h.textLayers; ++i) {
        const std::string block = "decoder.blocks." + std::to_string(i);
        mlp(list, block, text);
        attention(list, block + ".attn", text);
        attention(list, block + ".cross_attn", text);
    }
    return list;
}

}  // namespace velmarin::platform::recognition
